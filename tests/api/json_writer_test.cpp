// The JSON text primitives and the JSON value writer, byte for byte. Texts
// are the escaper's (tests/text/json_string_test.cpp).
#include "api/json/json_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace orvan::api {
namespace {

// Calls the writer on an empty string and returns what it appended.
template <class Write, class Value>
std::string written(Write write, const Value& value) {
    std::string out;
    write(out, value);
    return out;
}

std::string float32_text(float value) { return written(write_float32, value); }
std::string float64_text(double value) { return written(write_float64, value); }
std::string value_text(const json::Value& value) { return written(write_json_value, value); }

// The int64_t and int32_t minimums must print in full, since their magnitude has no positive
// counterpart in the same type.
TEST(JsonWriterScalars, IntegersInDecimal) {
    EXPECT_EQ(written(write_integer<std::int64_t>, std::int64_t{0}), "0");
    EXPECT_EQ(written(write_integer<std::int64_t>, std::int64_t{-1}), "-1");
    EXPECT_EQ(written(write_integer<std::int64_t>, std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(written(write_integer<std::int64_t>, std::numeric_limits<std::int64_t>::max()), "9223372036854775807");
    EXPECT_EQ(written(write_integer<std::uint64_t>, std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(written(write_integer<std::uint32_t>, std::uint32_t{512}), "512");
    EXPECT_EQ(written(write_integer<std::int32_t>, std::numeric_limits<std::int32_t>::min()), "-2147483648");
    EXPECT_EQ(written(write_bool, true), "true");
    EXPECT_EQ(written(write_bool, false), "false");
}

struct FloatCase {
    float value;
    const char* expected;
};

// The shortest digits that read back as the same float are written in plain form for decimal
// exponents -6 to 12 and in exponent form outside that range. Plain whole numbers gain ".0", while
// exponent form has no ".0" and signs positive exponents, as in 2e+13 and 1e-7.
TEST(JsonWriterFloat32, ShortestDigitsPlainFromMinusSixToTwelve) {
    const FloatCase cases[] = {
        {0.7f, "0.7"},
        {1.0f, "1.0"},
        {0.5f, "0.5"},
        {12.25f, "12.25"},
        {1234.0f, "1234.0"},
        {0.000001f, "0.000001"},          // E = -6: last plain exponent
        {0.0000015f, "0.0000015"},
        {0.00000012f, "1.2e-7"},          // E = -7: exponent form
        {1e-7f, "1e-7"},
        {1e12f, "1000000000000.0"},       // E = 12: last plain exponent
        {1.5e13f, "1.5e+13"},
        {2e13f, "2e+13"},
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {-2.5f, "-2.5"},
        {0.1f, "0.1"},                    // shortest for the float, not the double's digits
        {16777216.0f, "16777216.0"},
        {std::numeric_limits<float>::max(), "3.4028235e+38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {-1e-10f, "-1e-10"},
    };
    for (const auto& c : cases) EXPECT_EQ(float32_text(c.value), c.expected) << c.expected;
}

// NaN and both infinities have no JSON number form, so each is written as null.
TEST(JsonWriterFloat32, NotFiniteIsNull) {
    EXPECT_EQ(float32_text(std::numeric_limits<float>::quiet_NaN()), "null");
    EXPECT_EQ(float32_text(std::numeric_limits<float>::infinity()), "null");
    EXPECT_EQ(float32_text(-std::numeric_limits<float>::infinity()), "null");
}

// strtof must read each text back to the identical float, so the digits are exact and not merely
// close.
TEST(JsonWriterFloat32, DigitsReadBackAsTheSameFloat) {
    for (const float value : {0.7f, 3.14159274f, 1.17549435e-38f, 123456.789f, 9.99999944e-7f, 0.3f}) {
        const std::string text = float32_text(value);
        EXPECT_EQ(std::strtof(text.c_str(), nullptr), value) << text;
    }
}

struct DoubleCase {
    double value;
    const char* expected;
};

// Doubles stay plain from exponent -5 to 15. So 1e-6 and 1e13 land on opposite sides compared with
// float32: 1e-6 takes exponent form here but is plain as a float32, and 1e13 is plain here but
// takes exponent form as a float32.
TEST(JsonWriterFloat64, PlainFromMinusFiveToFifteen) {
    const DoubleCase cases[] = {
        {0.00001, "0.00001"},                       // E = -5: last plain exponent
        {0.000012345, "0.000012345"},
        {0.000001, "1e-6"},                         // E = -6: exponent form (unlike a float32)
        {1e15, "1000000000000000.0"},               // E = 15: last plain exponent
        {1.5e15, "1500000000000000.0"},
        {1e16, "1e+16"},
        {1e13, "10000000000000.0"},                 // plain here, exponent form for a float32
        {0.1, "0.1"},
        {0.7, "0.7"},
        {2.5, "2.5"},
        {-3.0, "-3.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {123456789012345680.0, "1.2345678901234568e+17"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {1e100, "1e+100"},
    };
    for (const auto& c : cases) EXPECT_EQ(float64_text(c.value), c.expected) << c.expected;
    EXPECT_EQ(float64_text(std::nan("")), "null");
}

// Integer alternatives are written as integers, and the double 1.0 keeps its ".0", so the
// alternative can be told apart in the text.
TEST(JsonWriterValue, ScalarsAndTexts) {
    EXPECT_EQ(value_text(json::Value{}), "null");
    EXPECT_EQ(value_text(json::Value{true}), "true");
    EXPECT_EQ(value_text(json::Value{false}), "false");
    EXPECT_EQ(value_text(json::Value{std::numeric_limits<std::uint64_t>::max()}), "18446744073709551615");
    EXPECT_EQ(value_text(json::Value{std::numeric_limits<std::int64_t>::min()}), "-9223372036854775808");
    EXPECT_EQ(value_text(json::Value{std::uint64_t{0}}), "0");
    EXPECT_EQ(value_text(json::Value{1.0}), "1.0");
    EXPECT_EQ(value_text(json::Value{"a\"\n知"}), R"("a\"\n知")");
}

// Output is compact, with no spaces after commas or colons, and empty containers are written as {}
// and [].
TEST(JsonWriterValue, ArraysAndObjectsCompact) {
    EXPECT_EQ(value_text(json::Value{json::Object{}}), "{}");
    EXPECT_EQ(value_text(json::Value{json::Array{}}), "[]");
    const json::Value nested = json::Array{
        json::Value{std::uint64_t{1}},
        json::Value{json::Array{json::Value{}, json::Value{json::Array{}}}},
        json::Value{json::make_object({{"k", json::Value{"v"}}})},
    };
    EXPECT_EQ(value_text(nested), R"([1,[null,[]],{"k":"v"}])");
}

// The empty key sorts first. 'B' (0x42) sorts before 'a' (0x61), and 'é' starts with 0xC3 so it
// follows 'z'. Nested objects are ordered the same way.
TEST(JsonWriterValue, ObjectMembersInAscendingByteOrder) {
    // make_object sorts; upper case sorts before lower case and "é" (0xC3) after "z".
    const json::Value sorted = json::make_object({
        {"z", json::Value{std::uint64_t{1}}},
        {"\xc3\xa9", json::Value{std::uint64_t{2}}},
        {"B", json::Value{std::uint64_t{3}}},
        {"a", json::Value{json::make_object({{"y", json::Value{}}, {"x", json::Value{true}}})}},
        {"", json::Value{std::int64_t{-4}}},
    });
    const std::string expected = R"({"":-4,"B":3,"a":{"x":true,"y":null},"z":1,"é":2})";
    EXPECT_EQ(value_text(sorted), expected);

    // An object assembled by hand, out of order, is still written in key order.
    const json::Value by_hand = json::Object{
        {"z", json::Value{std::uint64_t{1}}},
        {"\xc3\xa9", json::Value{std::uint64_t{2}}},
        {"B", json::Value{std::uint64_t{3}}},
        {"a", json::Value{json::Object{{"y", json::Value{}}, {"x", json::Value{true}}}}},
        {"", json::Value{std::int64_t{-4}}},
    };
    // Even an object built by hand out of order is written in key order, giving the same text as
    // the sorted one.
    EXPECT_EQ(value_text(by_hand), expected);
}

TEST(JsonWriterValue, KeysAreEscapedLikeTexts) {
    // The quote and newline in the key are escaped just as they would be in a text value.
    EXPECT_EQ(value_text(json::Value{json::Object{{"a\"b\n", json::Value{}}}}), R"({"a\"b\n":null})");
}

}  // namespace
}  // namespace orvan::api
