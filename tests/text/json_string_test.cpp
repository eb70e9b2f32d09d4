// The JSON string escaper in its modes, byte for byte: Json for the API
// writer (its output is fixed), Script and Ascii for the web view's messages.
#include "platform/text/json_string.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <algorithm>
#include <string>
#include <utility>

namespace orvan::text {
namespace {

using namespace std::string_literals;

// Runs append_json_string on an empty buffer, so the result is only the quoted literal for that
// mode, with nothing before it.
std::string literal(std::string_view text, JsonStringMode mode) {
    std::string out;
    append_json_string(out, text, mode);
    return out;
}

// One row of the table: the input, plus the literal expected from it in the Json and Script modes;
// Ascii gets its own test because it differs from Script only in non-ASCII characters.
struct Case {
    const char* name;
    std::string text;
    std::string json;    // JsonStringMode::Json
    std::string script;  // JsonStringMode::Script
};

TEST(JsonString, EscapesPerMode) {
    const Case cases[] = {
        {"empty", "", R"("")", R"("")"},
        {"plain", "plain", R"("plain")", R"("plain")"},
        {"markup stays as is", "<b>&amp;</b>", R"("<b>&amp;</b>")", R"("<b>&amp;</b>")"},
        {"quotes", "say \"hi\"", R"("say \"hi\"")", R"("say \"hi\"")"},
        {"backslash", "C:\\dir", R"("C:\\dir")", R"("C:\\dir")"},
        {"short escapes", "\b\t\n\f\r", R"("\b\t\n\f\r")", R"("\b\t\n\f\r")"},
        {"other controls", "\x01\x0b\x1e\x1a\x1f", R"("\u0001\u000b\u001e\u001a\u001f")",
         R"("\u0001\u000b\u001e\u001a\u001f")"},
        {"nul", "a\0b"s, R"("a\u0000b")", R"("a\u0000b")"},
        {"solidus", "a/b", R"("a/b")", R"("a/b")"},
        {"DEL", "\x7f", "\"\x7f\"", R"("\u007f")"},
        {"chinese", "知识 加载中…", "\"知识 加载中…\"", "\"知识 加载中…\""},
        {"other non-ASCII", "\u3000\u00e9", "\"\u3000\u00e9\"", "\"\u3000\u00e9\""},
        {"astral", "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\"", "\"\xF0\x9F\x98\x80\""},
        {"line separators", "a\xE2\x80\xA8" "b\xE2\x80\xA9", "\"a\xE2\x80\xA8" "b\xE2\x80\xA9\"", R"("a\u2028b\u2029")"},
        {"bytes that are not UTF-8", "\xff\xfe", "\"\xff\xfe\"", R"("\ufffd\ufffd")"},
        {"lone continuation byte", "a\x80z", "\"a\x80z\"", R"("a\ufffdz")"},
        {"truncated sequence is one replacement", "\xE4\xB8", "\"\xE4\xB8\"", R"("\ufffd")"},
        {"truncated then ascii", "\xE4\xB8z", "\"\xE4\xB8z\"", R"("\ufffdz")"},
        {"overlong", "\xC0\xAF", "\"\xC0\xAF\"", R"("\ufffd\ufffd")"},
        {"encoded surrogate", "\xED\xA0\x80", "\"\xED\xA0\x80\"", R"("\ufffd\ufffd\ufffd")"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\"\xF4\x90\x80\x80\"", R"("\ufffd\ufffd\ufffd\ufffd")"},
        // Plain runs around each kind of escape.
        {"mixed", "a\"b\\c\nd\x01" "e知f/\xE2\x80\xA8g", "\"a\\\"b\\\\c\\nd\\u0001e知f/\xE2\x80\xA8g\"",
         R"("a\"b\\c\nd\u0001e知f/\u2028g")"},
        {"escapes back to back", "\"\"\\\\", R"("\"\"\\\\")", R"("\"\"\\\\")"},
        {"escape first", "\ntail", R"("\ntail")", R"("\ntail")"},
        {"escape last", "head\n", R"("head\n")", R"("head\n")"},
    };
    // Every row is checked in both modes, and the row's name is printed on failure because many
    // inputs are unprintable.
    for (const auto& c : cases) {
        EXPECT_EQ(literal(c.text, JsonStringMode::Json), c.json) << c.name;
        EXPECT_EQ(literal(c.text, JsonStringMode::Script), c.script) << c.name;
    }
}

// Ascii is Script with every non-ASCII character escaped as well.
TEST(JsonString, AsciiModeEscapesEveryOtherCharacter) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain \"x\"\n\x7f", R"("plain \"x\"\n\u007f")"},
        {"知识 加载中…", R"("\u77e5\u8bc6 \u52a0\u8f7d\u4e2d\u2026")"},
        {"\u3000\u00e9", R"("\u3000\u00e9")"},
        {"\xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF", R"("\ud83d\ude00 \udbff\udfff")"},
        {"a\xE2\x80\xA8" "b", R"("a\u2028b")"},
        {"bad \xff and \xE4\xB8z", R"("bad \ufffd and \ufffdz")"},
    };
    // The expected literal is printed on failure because it is pure ASCII and readable, unlike
    // most inputs.
    for (const auto& [text, want] : cases) EXPECT_EQ(literal(text, JsonStringMode::Ascii), want) << want;
}

TEST(JsonString, AppendsToWhatIsInTheBuffer) {
    std::string out = "{\"k\":";
    // The call passes no mode, so it uses the function's default. "v" needs no escaping, so any
    // mode would give the same bytes after the existing prefix.
    append_json_string(out, "v");
    EXPECT_EQ(out, R"({"k":"v")");
}

TEST(JsonString, ValidTextRoundTripsThroughAJsonParser) {
    std::string every_ascii;
    // Covers all 128 ASCII values, NUL and every control included, so each escape path of each
    // mode is parsed back.
    for (int c = 0; c < 128; ++c) every_ascii += static_cast<char>(c);
    const std::string texts[] = {every_ascii, "</script><!--", "中文 \"引号\" & <标签>", "\xE2\x80\xA8\xF0\x9F\x98\x80"};
    for (const auto& text : texts) {
        for (const auto mode : {JsonStringMode::Json, JsonStringMode::Script, JsonStringMode::Ascii}) {
            // Parsing each literal with nlohmann::json must give back the original bytes, whatever
            // the mode chose to escape.
            EXPECT_EQ(nlohmann::json::parse(literal(text, mode)).get<std::string>(), text);
        }
        const std::string ascii = literal(text, JsonStringMode::Ascii);
        // Ascii output must contain no byte of 0x80 or above, which shows every non-ASCII
        // character was written as an escape.
        EXPECT_TRUE(std::all_of(ascii.begin(), ascii.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    }
}

}  // namespace
}  // namespace orvan::text
