#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/webview/json_string.hpp"

using orvan::webview::json_string;

namespace {

struct Case {
    const char* name;
    std::string text;
    std::string literal;
};

}  // namespace

TEST(JsonString, EscapesExactlyWhatJsonNeeds) {
    const Case cases[] = {
        {"plain", "plain", R"("plain")"},
        {"empty", "", R"("")"},
        {"markup stays as is", "<b>&amp;</b>", R"("<b>&amp;</b>")"},
        {"quotes and backslash", "say \"hi\" \\ there", R"("say \"hi\" \\ there")"},
        {"short escapes", "a\nb\rc\td\be\ff", R"("a\nb\rc\td\be\ff")"},
        {"other controls", std::string("\x01\x1f\x7f", 3), R"("\u0001\u001f\u007f")"},
        {"nul", std::string("a\0b", 3), R"("a\u0000b")"},
        {"chinese passes through", "加载中…", "\"加载中…\""},
        {"astral passes through", "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
        {"line separators", "a\xE2\x80\xA8" "b\xE2\x80\xA9", R"("a\u2028b\u2029")"},
        {"lone continuation byte", "a\x80z", R"("a\ufffdz")"},
        {"truncated sequence is one replacement", "\xE4\xB8", R"("\ufffd")"},
        {"truncated then ascii", "\xE4\xB8z", R"("\ufffdz")"},
        {"overlong", "\xC0\xAF", R"("\ufffd\ufffd")"},
        {"encoded surrogate", "\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
    };
    for (const auto& c : cases) EXPECT_EQ(json_string(c.text), c.literal) << c.name;
}

TEST(JsonString, ValidTextRoundTripsThroughAJsonParser) {
    std::string every_ascii;
    for (int c = 0; c < 128; ++c) every_ascii += static_cast<char>(c);
    const std::string texts[] = {every_ascii, "</script><!--", "中文 \"引号\" & <标签>", "\xE2\x80\xA8\xF0\x9F\x98\x80"};
    for (const auto& text : texts) {
        EXPECT_EQ(nlohmann::json::parse(json_string(text)).get<std::string>(), text);
    }
}
