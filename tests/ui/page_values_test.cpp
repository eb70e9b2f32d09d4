// The value forms every page uses: the integer typed as text, the text
// under a key of a JSON element, yes and no, and the reload counter's step.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "api/json/json_value.hpp"
#include "ui/page_frame.hpp"
#include "ui/page_values.hpp"

namespace orvan::ui {
namespace {

using api::json::Value;

// read_integer accepts one optional sign followed by ASCII digits, with any number of leading
// zeros, only within the int64 range. Spaces, dots, exponents, hex and non-ASCII digits give
// nullopt.
TEST(ReadInteger, AcceptsOnlyASignAndAsciiDigitsInRange) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    const struct {
        std::string text;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"+42", 42},
        {"-42", -42},
        {"007", 7},
        {"-0", 0},
        {"9223372036854775807", kMax},
        {"-9223372036854775808", kMin},
        {"00000000000000000000009223372036854775807", kMax},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"+-1", std::nullopt},
        {"--1", std::nullopt},
        {"0x10", std::nullopt},
        {"１２", std::nullopt},  // full-width digits
        {"١", std::nullopt},     // an Arabic-Indic digit
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_integer(c.text), c.value) << '"' << c.text << '"';
        // integer_from_text gives the same value, or 0 on failure, so its 0 cannot tell "0" from
        // bad input.
        EXPECT_EQ(integer_from_text(c.text), c.value.value_or(0)) << '"' << c.text << '"';
    }
}

// Text comes back only when the value is an object whose key holds a JSON string. Numbers,
// booleans, null, arrays, nested objects and missing keys give "".
TEST(KeyText, OnlyAJsonStringUnderTheKeyGivesText) {
    const Value object = api::json::make_object({
        {"s", Value("文本")},
        {"n", Value(std::uint64_t{1})},
        {"b", Value(true)},
        {"z", Value(nullptr)},
        {"a", Value(api::json::Array{Value("x")})},
        {"o", Value(api::json::make_object({{"s", Value("inner")}}))},
    });
    EXPECT_EQ(key_text(object, "s"), "文本");
    for (const char* key : {"n", "b", "z", "a", "o", "missing"}) EXPECT_EQ(key_text(object, key), "") << key;
    // A value that is not an object gives "" even when it is the string "s" or an array holding a
    // matching object.
    for (const Value& other : {Value("s"), Value(nullptr), Value(api::json::Array{object})}) {
        EXPECT_EQ(key_text(other, "s"), "");
    }
}

// next_reload adds one and wraps from the int32 maximum to the minimum.
TEST(PageValues, YesNoAndTheReloadStep) {
    EXPECT_EQ(yes_no(true), "是");
    EXPECT_EQ(yes_no(false), "否");
    EXPECT_EQ(next_reload(0), 1);
    EXPECT_EQ(next_reload(-1), 0);
    EXPECT_EQ(next_reload(std::numeric_limits<std::int32_t>::max()), std::numeric_limits<std::int32_t>::min());
}

}  // namespace
}  // namespace orvan::ui
