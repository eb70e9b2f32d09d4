// The envelope readers: both forms, the required and optional members, and
// errors with their positions, read straight from the response text.
#include <gtest/gtest.h>

#include <string>

#include "api/records/envelope.hpp"
#include "api/json/json_value.hpp"

namespace orvan::api {
namespace {

using json::Value;

// Collapses success to "ok", so one EXPECT_EQ checks either outcome and prints the full error on a
// mismatch.
std::string envelope_error(std::string_view text) {
    auto wrap = read_envelope(text);
    return wrap ? std::string("ok") : wrap.error();
}

// The same helper for read_page_envelope.
std::string page_error(std::string_view text) {
    auto wrap = read_page_envelope(text);
    return wrap ? std::string("ok") : wrap.error();
}

// Checks that members may come in any order and surrounding spaces are allowed. Unknown members
// such as extra are skipped whatever they hold, and a key repeated inside data keeps its last
// value (b is 3).
TEST(ReadEnvelope, ObjectForm) {
    auto wrap = read_envelope(R"( {"extra":[1,{"x":null}],"data":{"b":2,"a":1,"b":3},"message":"好","code":-7} )");
    ASSERT_TRUE(wrap) << wrap.error();
    EXPECT_EQ(wrap->code, -7);
    EXPECT_EQ(wrap->message, "好");
    ASSERT_TRUE(wrap->data);
    EXPECT_EQ(*wrap->data, (Value{json::Object{{"a", Value{std::uint64_t{1}}}, {"b", Value{std::uint64_t{3}}}}}));
}

// Only an absent data member or a JSON null gives no data, in both forms. Trailing whitespace
// including CR, LF and tab is accepted.
TEST(ReadEnvelope, DataAbsentOrNullIsNone) {
    for (std::string_view text : {R"({"code":0,"message":"ok"})", R"({"code":0,"message":"ok","data":null})",
                                  R"([0,"ok",null])", "{\"code\":0,\"message\":\"\",\"data\":null}\n\r\n\t "}) {
        auto wrap = read_envelope(text);
        ASSERT_TRUE(wrap) << text << ": " << wrap.error();
        EXPECT_FALSE(wrap->data.has_value()) << text;
    }
}

// Values that are empty or false are still present; only null means none.
TEST(ReadEnvelope, FalsyDataIsAValue) {
    struct Case {
        std::string_view data;
        Value expected;
    };
    for (const auto& [data, expected] : {Case{"false", Value{false}}, Case{"0", Value{std::uint64_t{0}}},
                                         Case{R"("")", Value{""}}, Case{"[]", Value{json::Array{}}}}) {
        auto wrap = read_envelope(std::string(R"({"code":0,"message":"","data":)") + std::string(data) + "}");
        ASSERT_TRUE(wrap) << data;
        ASSERT_TRUE(wrap->data.has_value()) << data;
        EXPECT_EQ(*wrap->data, expected) << data;
    }
}

// The array form is positional: code, message, data.
TEST(ReadEnvelope, ArrayForm) {
    auto wrap = read_envelope(R"([0,"ok",{"a":1}])");
    ASSERT_TRUE(wrap) << wrap.error();
    EXPECT_EQ(wrap->code, 0);
    EXPECT_EQ(wrap->message, "ok");
    EXPECT_EQ(*wrap->data, (Value{json::Object{{"a", Value{std::uint64_t{1}}}}}));
}

// An input text and the exact error it must give, position included.
struct Failure {
    std::string_view text;
    std::string_view error;
};

// One fixture shared by the Shape and Members instantiations.
class EnvelopeFailures : public ::testing::TestWithParam<Failure> {};

// The error is compared whole, so both its kind and its line and column are pinned.
TEST_P(EnvelopeFailures, ExactText) {
    EXPECT_EQ(envelope_error(GetParam().text), GetParam().error) << GetParam().text;
}

// Columns count the characters read on the current line, so an error found after a token points at
// its last character. The empty text is column 0, "null" is column 4, and a missing field is
// reported at the closing brace (column 10 for {"code":0}). A byte-order mark is not skipped. The
// array form needs exactly three elements, and a fourth is reported at its own first character,
// column 14.
INSTANTIATE_TEST_SUITE_P(
    Shape, EnvelopeFailures,
    ::testing::Values(
        Failure{"", "EOF while parsing a value at line 1 column 0"},
        Failure{"null", "invalid type: null, expected struct Wrap at line 1 column 4"},
        Failure{"<html>", "expected value at line 1 column 1"},
        Failure{"true", "invalid type: boolean `true`, expected struct Wrap at line 1 column 4"},
        Failure{"-1.5", "invalid type: floating point `-1.5`, expected struct Wrap at line 1 column 4"},
        Failure{R"("ok")", "invalid type: string \"ok\", expected struct Wrap at line 1 column 4"},
        Failure{"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        Failure{R"({"code":0})", "missing field `message` at line 1 column 10"},
        Failure{R"({"message":"x"})", "missing field `code` at line 1 column 15"},
        Failure{"{}", "missing field `code` at line 1 column 2"},
        Failure{"{\n}", "missing field `code` at line 2 column 1"},
        Failure{R"([0,"ok"])", "invalid length 2, expected struct Wrap with 3 elements at line 1 column 8"},
        Failure{"[]", "invalid length 0, expected struct Wrap with 3 elements at line 1 column 2"},
        Failure{R"([0,"ok",null,1])", "trailing characters at line 1 column 14"},
        Failure{R"([0,"ok",null,])", "trailing comma at line 1 column 14"},
        Failure{R"([0,"ok",null)", "EOF while parsing a list at line 1 column 12"},
        Failure{R"([0,"ok",])", "trailing comma at line 1 column 9"},
        Failure{R"({"code":0,"message":""} {})", "trailing characters at line 1 column 25"},
        Failure{R"({"code":0,"message":""}x)", "trailing characters at line 1 column 24"},
        Failure{R"({"code":0,"message":"",})", "trailing comma at line 1 column 24"},
        Failure{R"({"code":0,"message":"")", "EOF while parsing an object at line 1 column 22"},
        Failure{R"({"code":0 "message":""})", "expected `,` or `}` at line 1 column 11"},
        Failure{R"({code:0})", "key must be a string at line 1 column 2"},
        Failure{R"({"code" 0})", "expected `:` at line 1 column 9"}));

INSTANTIATE_TEST_SUITE_P(
    Members, EnvelopeFailures,
    ::testing::Values(
        Failure{R"({"code":0,"message":null})", "invalid type: null, expected a string at line 1 column 24"},
        Failure{R"({"code":0.0,"message":""})", "invalid type: floating point `0.0`, expected i32 at line 1 column 11"},
        Failure{R"({"code":"0","message":""})", "invalid type: string \"0\", expected i32 at line 1 column 11"},
        Failure{R"({"code":2147483648,"message":""})",
                "invalid value: integer `2147483648`, expected i32 at line 1 column 18"},
        Failure{R"({"code":-2147483649,"message":""})",
                "invalid value: integer `-2147483649`, expected i32 at line 1 column 19"},
        Failure{R"({"code":[0],"message":""})", "invalid type: sequence, expected i32 at line 1 column 8"},
        Failure{R"({"code":1,"message":"","code":2})", "duplicate field `code` at line 1 column 29"},
        Failure{R"({"code":1,"message":"","code" :2})", "duplicate field `code` at line 1 column 30"},
        Failure{R"({"data":1,"code":1,"message":"","data":2})", "duplicate field `data` at line 1 column 38"},
        Failure{R"({"message":"","message":"x","code":0})", "duplicate field `message` at line 1 column 23"},
        // Streaming order: the type error of `code` comes before a later syntax error.
        Failure{R"({"code":true,"message":"x" "y"})", "invalid type: boolean `true`, expected i32 at line 1 column 12"},
        // A skipped member must still be well-formed.
        Failure{R"({"x":[1,],"code":0,"message":""})", "expected value at line 1 column 9"},
        Failure{R"({"Code":0,"message":""})", "missing field `code` at line 1 column 23"},
        Failure{R"({"code":0,"message":"","data":[1,]})", "trailing comma at line 1 column 34"}));

// Keys are matched after their escapes are decoded, so the escaped spellings of code and message
// both match.
TEST(ReadEnvelope, EscapedKeysMatchAfterDecoding) {
    auto wrap = read_envelope(R"({"\u0063ode":3,"messag\u0065":"m"})");
    ASSERT_TRUE(wrap) << wrap.error();
    EXPECT_EQ(wrap->code, 3);
}

// The envelope object counts as one nesting level. 126 brackets in data pass, while the 127th, at
// column 30 + 127 = 157, hits the limit. Skipped members are still checked for syntax but not
// against that limit, as the 5000 levels show.
TEST(ReadEnvelope, NestingLimitCountsTheEnvelope) {
    const std::string prefix = R"({"code":0,"message":"","data":)";
    const std::string ok = prefix + std::string(126, '[') + std::string(126, ']') + "}";
    EXPECT_EQ(envelope_error(ok), "ok");
    const std::string deep = prefix + std::string(127, '[') + std::string(127, ']') + "}";
    EXPECT_EQ(envelope_error(deep),
              "recursion limit exceeded at line 1 column " + std::to_string(prefix.size() + 127));
    // A skipped member may nest to any depth.
    const std::string skipped = R"({"code":0,"message":"","x":)" + std::string(5000, '[') + std::string(5000, ']') + "}";
    EXPECT_EQ(envelope_error(skipped), "ok");
}

// read_page_envelope builds the page straight from the text. Unknown members are skipped with
// their nested content, a null seo_title gives an empty optional, and order may be negative. The
// six-element array form reads its fifth element as seo_desc and its sixth as published.
TEST(ReadPageEnvelope, ReadsThePageFromTheText) {
    auto wrap = read_page_envelope(
        R"({"code":0,"message":"","data":{"title":"T","slug":"s","x":{"deep":[[]]},"seo_title":null,"order":-1}})");
    ASSERT_TRUE(wrap) << wrap.error();
    ASSERT_TRUE(wrap->data);
    EXPECT_EQ(wrap->data->slug, "s");
    EXPECT_EQ(wrap->data->title, "T");
    EXPECT_FALSE(wrap->data->seo_title);
    EXPECT_EQ(wrap->data->order, -1);

    auto array_form = read_page_envelope(R"([0,"",["s","t","c",null,"d",true]])");
    ASSERT_TRUE(array_form) << array_form.error();
    EXPECT_EQ(array_form->data->seo_desc, std::optional<std::string>("d"));
    EXPECT_TRUE(array_form->data->published);

    auto none = read_page_envelope(R"({"code":0,"message":"","data":null})");
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->data);
}

class PageEnvelopeFailures : public ::testing::TestWithParam<Failure> {};

TEST_P(PageEnvelopeFailures, ExactText) { EXPECT_EQ(page_error(GetParam().text), GetParam().error) << GetParam().text; }

// Positions count from the start of the whole response, not from data. data begins after a
// 30-character prefix, so the 12-character {"slug":"a"} ends at column 42, where the missing title
// is reported. Nine array elements are one too many for SitePage's eight, and three are too few.
INSTANTIATE_TEST_SUITE_P(
    Page, PageEnvelopeFailures,
    ::testing::Values(
        Failure{R"({"code":0,"message":"","data":{"slug":"a","slug":"b","title":""}})",
                "duplicate field `slug` at line 1 column 48"},
        Failure{R"({"code":0,"message":"","data":{"slug":"a"}})", "missing field `title` at line 1 column 42"},
        Failure{R"({"code":0,"message":"","data":{"title":"a"}})", "missing field `slug` at line 1 column 43"},
        Failure{R"({"code":0,"message":"","data":["s","t","c"]})",
                "invalid length 3, expected struct SitePage with 8 elements at line 1 column 43"},
        Failure{R"({"code":0,"message":"","data":["s","t","c",null,null,false,0,0,1]})",
                "trailing characters at line 1 column 64"},
        Failure{R"({"code":0,"message":"","data":["s","t","c",null,null,false,0,0,]})",
                "trailing comma at line 1 column 64"},
        Failure{R"({"code":0,"message":"","data":{"slug":"s","title":"t","order":2147483648}})",
                "invalid value: integer `2147483648`, expected i32 at line 1 column 72"},
        Failure{R"({"code":0,"message":"","data":{"slug":"s","title":"t","seo_title":5}})",
                "invalid type: integer `5`, expected a string at line 1 column 67"},
        Failure{R"({"code":0,"message":"","data":true})",
                "invalid type: boolean `true`, expected struct SitePage at line 1 column 34"},
        Failure{R"({"code":0,"message":"","data":{"slug":"s","title":"t","published":nul}})",
                "expected ident at line 1 column 70"}));

}  // namespace
}  // namespace orvan::api
