// The JSON text reader: accepted forms, number forms, strings, object key
// order, and the exact wording and position of every syntax error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "api/json/json_reader.hpp"
#include "api/json/json_value.hpp"

namespace orvan::api {
namespace {

using json::Value;

// error is filled only when ok is false.
struct ReadResult {
    bool ok = false;
    Value value;
    std::string error;
};

// Because && short-circuits, expect_end runs only after a successful read_any, and take_error
// moves the message out of the reader.
ReadResult read_whole(std::string_view text) {
    TextReader reader(text);
    ReadResult result;
    result.ok = reader.read_any(result.value) && reader.expect_end();
    if (!result.ok) result.error = reader.take_error();
    return result;
}

struct Accepted {
    std::string_view text;
    Value expected;
};

class AcceptedValues : public ::testing::TestWithParam<Accepted> {};

// The index check catches a value that equals the expected one but sits in another alternative.
// For example, 2^64 must arrive as a double, not a uint64_t.
TEST_P(AcceptedValues, ReadsAsExpected) {
    const auto& [text, expected] = GetParam();
    const auto result = read_whole(text);
    ASSERT_TRUE(result.ok) << text << ": " << result.error;
    EXPECT_EQ(result.value, expected) << text;
    EXPECT_EQ(result.value.data.index(), expected.data.index()) << text;
}

// Integers that fit stay integers, non-negative as uint64_t and negative as int64_t. One past the
// range falls back to double: 18446744073709551616 is 2^64, and -9223372036854775809 is one below
// the int64_t minimum. The 30-digit integer rounds to 17 significant digits. 1e-400 underflows to
// 0.0 and is accepted, while 1e400 is rejected further below.
INSTANTIATE_TEST_SUITE_P(
    Scalars, AcceptedValues,
    ::testing::Values(
        Accepted{"null", Value{nullptr}}, Accepted{"true", Value{true}}, Accepted{" \t\r\nfalse\n ", Value{false}},
        Accepted{"0", Value{std::uint64_t{0}}}, Accepted{"7", Value{std::uint64_t{7}}},
        Accepted{"18446744073709551615", Value{std::numeric_limits<std::uint64_t>::max()}},
        Accepted{"18446744073709551616", Value{18446744073709551616.0}},
        Accepted{"-1", Value{std::int64_t{-1}}},
        Accepted{"-9223372036854775808", Value{std::numeric_limits<std::int64_t>::min()}},
        Accepted{"-9223372036854775809", Value{-9223372036854775809.0}},
        Accepted{"1.0", Value{1.0}}, Accepted{"1e2", Value{100.0}}, Accepted{"1E+2", Value{100.0}},
        Accepted{"-2.5e-1", Value{-0.25}}, Accepted{"0.1", Value{0.1}}, Accepted{"1e-400", Value{0.0}},
        Accepted{"123456789012345678901234567890", Value{1.2345678901234568e29}},
        Accepted{"1.7976931348623157e308", Value{1.7976931348623157e308}},
        Accepted{"5e-324", Value{5e-324}}));

INSTANTIATE_TEST_SUITE_P(
    Strings, AcceptedValues,
    ::testing::Values(Accepted{R"("")", Value{""}}, Accepted{R"("abc")", Value{"abc"}},
                      Accepted{R"("\"\\\/\b\f\n\r\t")", Value{"\"\\/\b\f\n\r\t"}},
                      Accepted{R"("\u00e9\u4e2d")", Value{"é中"}}, Accepted{R"("\ud83d\ude00")", Value{"😀"}},
                      Accepted{R"("\u0000")", Value{std::string(1, '\0')}},
                      Accepted{"\"中文 text, long enough to pass sixteen bytes\"",
                               Value{"中文 text, long enough to pass sixteen bytes"}},
                      Accepted{"\"\x7f\"", Value{"\x7f"}}));

// Members come out byte-sorted at every depth, and for a repeated key only the last value is kept,
// so {"k":1,"a":0,"k":2} gives a:0 then k:2.
INSTANTIATE_TEST_SUITE_P(
    Containers, AcceptedValues,
    ::testing::Values(
        Accepted{"[]", Value{json::Array{}}}, Accepted{"{}", Value{json::Object{}}},
        Accepted{"[1,[true,null],{}]",
                 Value{json::Array{Value{std::uint64_t{1}}, Value{json::Array{Value{true}, Value{nullptr}}},
                                   Value{json::Object{}}}}},
        Accepted{R"({"b":1,"a":2})",
                 Value{json::Object{{"a", Value{std::uint64_t{2}}}, {"b", Value{std::uint64_t{1}}}}}},
        Accepted{R"({"k":1,"a":0,"k":2})",
                 Value{json::Object{{"a", Value{std::uint64_t{0}}}, {"k", Value{std::uint64_t{2}}}}}},
        Accepted{R"({"a":{"z":1,"y":2}})",
                 Value{json::Object{{"a", Value{json::Object{{"y", Value{std::uint64_t{2}}},
                                                             {"z", Value{std::uint64_t{1}}}}}}}}}));

// 400 sevens exceed the double range. The error names the column of the last digit, so the whole
// number is consumed before the range is judged, and the leading minus moves it to 401. A long run
// of zeros after the point underflows to 0.0 without error, and a 301-digit mantissa with e-300
// still reads back as exactly 1.0.
TEST(JsonReader, NumbersBeyondTheFloatRange) {
    const std::string digits(400, '7');
    EXPECT_EQ(read_whole(digits).error, "number out of range at line 1 column 400");
    EXPECT_EQ(read_whole("-" + digits).error, "number out of range at line 1 column 401");
    EXPECT_EQ(read_whole("0." + std::string(400, '0') + "1").value, Value{0.0});
    EXPECT_EQ(read_whole("1" + std::string(300, '0') + "e-300").value, Value{1.0});
}

// "0" reads as uint64_t, but "-0" must become a double so the sign survives. A negative underflow
// likewise keeps the sign bit.
TEST(JsonReader, MinusZeroIsAFloat) {
    const auto result = read_whole("-0");
    ASSERT_TRUE(result.ok);
    ASSERT_TRUE(result.value.is<double>());
    EXPECT_TRUE(std::signbit(*result.value.get_if<double>()));
    const auto tiny = read_whole("-1e-400");
    ASSERT_TRUE(tiny.ok);
    EXPECT_TRUE(std::signbit(*tiny.value.get_if<double>()));
}

// 40 keys k39 to k0 plus a later "k7", "é" and "Z" make 43 members, and the repeated k7 collapses
// them to 42. "Z" (0x5A) sorts before every "k" (0x6B).
TEST(JsonReader, KeysOrderedByteWiseLastDuplicateWins) {
    // More members than the small-object sort handles, in reverse order, with duplicates.
    std::string text = "{";
    for (int i = 39; i >= 0; --i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += R"("k7":"last","é":1,"Z":2})";
    const auto result = read_whole(text);
    ASSERT_TRUE(result.ok) << result.error;
    const auto& object = *result.value.get_if<json::Object>();
    ASSERT_EQ(object.size(), 42u);
    // Strict ordering also shows that no duplicate key survived.
    for (std::size_t i = 1; i < object.size(); ++i) EXPECT_LT(object[i - 1].key, object[i].key);
    EXPECT_EQ(object.front().key, "Z");
    EXPECT_EQ(object.back().key, "é");  // bytes 0xC3 0xA9 sort after ASCII
    EXPECT_EQ(*result.value.find("k7"), Value{"last"});
}

struct Rejected {
    std::string_view text;
    std::string_view error;
};

class RejectedTexts : public ::testing::TestWithParam<Rejected> {};

// The whole message, wording and position together, must match exactly.
TEST_P(RejectedTexts, FailsWithPosition) {
    const auto& [text, error] = GetParam();
    const auto result = read_whole(text);
    ASSERT_FALSE(result.ok) << text;
    EXPECT_EQ(result.error, error) << text;
}

// The column is the 1-based position of the character where the failure is found, or the count of
// characters consumed when the input runs out. So "" gives column 0, "nul" gives 3, and "tRue"
// fails at the R in column 2. A newline starts the next line at column 0. A byte-order mark, a
// comment and a form feed are not accepted before a value.
INSTANTIATE_TEST_SUITE_P(
    Values, RejectedTexts,
    ::testing::Values(
        Rejected{"", "EOF while parsing a value at line 1 column 0"},
        Rejected{"   ", "EOF while parsing a value at line 1 column 3"},
        Rejected{"nul", "EOF while parsing a value at line 1 column 3"},
        Rejected{"nulx", "expected ident at line 1 column 4"},
        Rejected{"tRue", "expected ident at line 1 column 2"},
        Rejected{"True", "expected value at line 1 column 1"},
        Rejected{"NaN", "expected value at line 1 column 1"},
        Rejected{"'a'", "expected value at line 1 column 1"},
        Rejected{"/* c */ 1", "expected value at line 1 column 1"},
        Rejected{"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        Rejected{"\f1", "expected value at line 1 column 1"},
        Rejected{"1 2", "trailing characters at line 1 column 3"},
        Rejected{"{}\n\n  x", "trailing characters at line 3 column 3"}));

// A leading zero followed by a digit fails at that digit, "01" at column 2. Running out after "1."
// or "1e" is an EOF error, while a wrong character in the same place is "invalid number". In
// "[0x1]" the 0 is read as a complete number, so the x fails as a list separator. Out-of-range
// numbers report the column of their last character.
INSTANTIATE_TEST_SUITE_P(
    Numbers, RejectedTexts,
    ::testing::Values(
        Rejected{"01", "invalid number at line 1 column 2"}, Rejected{"-01", "invalid number at line 1 column 3"},
        Rejected{"+1", "expected value at line 1 column 1"}, Rejected{"-", "EOF while parsing a value at line 1 column 1"},
        Rejected{"-a", "invalid number at line 1 column 2"},
        Rejected{"-Infinity", "invalid number at line 1 column 2"},
        Rejected{"1.", "EOF while parsing a value at line 1 column 2"},
        Rejected{"1.x", "invalid number at line 1 column 3"}, Rejected{".5", "expected value at line 1 column 1"},
        Rejected{"1e", "EOF while parsing a value at line 1 column 2"},
        Rejected{"1e+", "EOF while parsing a value at line 1 column 3"},
        Rejected{"1ex", "invalid number at line 1 column 3"}, Rejected{"[1.]", "invalid number at line 1 column 4"},
        Rejected{"1e400", "number out of range at line 1 column 5"},
        Rejected{"-1e400", "number out of range at line 1 column 6"},
        Rejected{"[0x1]", "expected `,` or `]` at line 1 column 3"}));

INSTANTIATE_TEST_SUITE_P(
    Strings, RejectedTexts,
    ::testing::Values(
        Rejected{"\"abc", "EOF while parsing a string at line 1 column 4"},
        Rejected{"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        Rejected{"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        Rejected{R"("\x")", "invalid escape at line 1 column 3"},
        Rejected{R"("\U0041")", "invalid escape at line 1 column 3"},
        // A character that is no hex digit fails just after itself, not after four.
        Rejected{R"("\u12G4")", "invalid escape at line 1 column 6"},
        Rejected{R"("\u1x34")", "invalid escape at line 1 column 5"},
        Rejected{R"("\uZ")", "invalid escape at line 1 column 4"},
        Rejected{"\"\\u1x", "invalid escape at line 1 column 5"},
        Rejected{R"("\uD800\u00x0")", "invalid escape at line 1 column 12"},
        Rejected{"\"\\u12", "EOF while parsing a string at line 1 column 5"},
        Rejected{"\"\\u", "EOF while parsing a string at line 1 column 3"},
        Rejected{"\"\\uD800\\u00", "EOF while parsing a string at line 1 column 11"},
        Rejected{"\"\\", "EOF while parsing a string at line 1 column 2"},
        Rejected{R"("\uDC00")", "lone leading surrogate in hex escape at line 1 column 7"},
        Rejected{R"("\uD800")", "unexpected end of hex escape at line 1 column 8"},
        Rejected{R"("\uD800x")", "unexpected end of hex escape at line 1 column 8"},
        Rejected{R"("\uD800\n")", "unexpected end of hex escape at line 1 column 9"},
        Rejected{R"("\uD800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
        Rejected{R"("\uD800\uD800")", "lone leading surrogate in hex escape at line 1 column 13"},
        Rejected{"\"\\uD800", "EOF while parsing a string at line 1 column 7"}));

INSTANTIATE_TEST_SUITE_P(
    Containers, RejectedTexts,
    ::testing::Values(
        Rejected{"[", "EOF while parsing a list at line 1 column 1"},
        Rejected{"[1", "EOF while parsing a list at line 1 column 2"},
        Rejected{"[1,", "EOF while parsing a value at line 1 column 3"},
        Rejected{"[1,]", "trailing comma at line 1 column 4"}, Rejected{"[,1]", "expected value at line 1 column 2"},
        Rejected{"[1 2]", "expected `,` or `]` at line 1 column 4"},
        Rejected{"[1}", "expected `,` or `]` at line 1 column 3"},
        Rejected{"{", "EOF while parsing an object at line 1 column 1"},
        Rejected{"{1:2}", "key must be a string at line 1 column 2"},
        Rejected{"{,}", "key must be a string at line 1 column 2"},
        Rejected{R"({"a")", "EOF while parsing an object at line 1 column 4"},
        Rejected{R"({"a" 1})", "expected `:` at line 1 column 6"},
        Rejected{R"({"a":})", "expected value at line 1 column 6"},
        Rejected{R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
        Rejected{R"({"a":1,)", "EOF while parsing a value at line 1 column 7"},
        Rejected{R"({"a":1,})", "trailing comma at line 1 column 8"},
        Rejected{R"({"a":1,2})", "key must be a string at line 1 column 8"},
        Rejected{R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
        Rejected{"[\n1,\n]", "trailing comma at line 3 column 1"}));

// 127 levels read and the 128th bracket fails at column 128. With 200000 unclosed brackets the
// limit is hit at that same column, before running out of input could be reported.
TEST(JsonReader, NestingStopsAtTheLimit) {
    // A reader on its own counts the outermost container as the first level.
    const std::string ok = std::string(127, '[') + std::string(127, ']');
    EXPECT_TRUE(read_whole(ok).ok);
    const std::string deep = std::string(128, '[') + std::string(128, ']');
    EXPECT_EQ(read_whole(deep).error, "recursion limit exceeded at line 1 column 128");
    const std::string deep_objects = std::string(200000, '[');
    EXPECT_EQ(read_whole(deep_objects).error, "recursion limit exceeded at line 1 column 128");
}

TEST(JsonReader, SkippedValuesAreCheckedForFormOnly) {
    auto skip = [](std::string_view text) {
        TextReader reader(text);
        const bool ok = reader.skip_value() && reader.expect_end();
        return ok ? std::string("ok") : reader.take_error();
    };
    EXPECT_EQ(skip(std::string(100000, '[') + std::string(100000, ']')), "ok");
    EXPECT_EQ(skip(R"({"a":[1e400,"\uDC00",{"b":{}}],"c":-0.5E-7})"), "ok");
    EXPECT_EQ(skip("[1,]"), "expected value at line 1 column 4");
    EXPECT_EQ(skip(R"({"a":1,})"), "key must be a string at line 1 column 8");
    EXPECT_EQ(skip("[1 2]"), "expected `,` or `]` at line 1 column 4");
    EXPECT_EQ(skip(R"({"a" 1})"), "expected `:` at line 1 column 6");
    EXPECT_EQ(skip("[01]"), "invalid number at line 1 column 3");
    EXPECT_EQ(skip("[1.]"), "invalid number at line 1 column 4");
    EXPECT_EQ(skip(R"(["\q"])"), "invalid escape at line 1 column 4");
    EXPECT_EQ(skip(R"(["\u1x"])"), "invalid escape at line 1 column 6");
    EXPECT_EQ(skip("[\"\\u12"), "EOF while parsing a string at line 1 column 6");
    EXPECT_EQ(skip("[[[["), "EOF while parsing a list at line 1 column 4");
    EXPECT_EQ(skip("{\"a\":{"), "EOF while parsing an object at line 1 column 6");
    EXPECT_EQ(skip("[}"), "expected value at line 1 column 2");
}

}  // namespace
}  // namespace orvan::api
