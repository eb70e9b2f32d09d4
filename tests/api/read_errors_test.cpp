// Value descriptions in type and range errors: float digits, string escapes.
#include <gtest/gtest.h>

#include <string>

#include "api/json/read_errors.hpp"

namespace orvan::api {
namespace {

// Pins the wording of reader error messages. The describe_* helpers render a JSON value as a kind
// word followed by its text. The errors:: templates then wrap those descriptions into the full
// messages the record tests compare against.
TEST(DescribeFloat, ShortestDigitsPositionally) {
    struct Case {
        double value;
        std::string text;
    };
    // Floats print with the shortest digits that round-trip, written out without an exponent and
    // always with a fractional part. So 2^64 reads 18446744073709552000.0, 5e-324 becomes 323
    // zeros then 5, and -0.0 keeps its sign.
    for (const auto& [value, text] : {
             Case{0.0, "0.0"}, Case{-0.0, "-0.0"}, Case{24.0, "24.0"}, Case{1.5, "1.5"}, Case{0.1, "0.1"},
             Case{1e20, "100000000000000000000.0"}, Case{1e-7, "0.0000001"}, Case{123.456, "123.456"},
             Case{-2.5e-3, "-0.0025"}, Case{18446744073709551616.0, "18446744073709552000.0"},
             Case{5e-324, "0." + std::string(323, '0') + "5"}, Case{1e300, "1" + std::string(300, '0') + ".0"},
         }) {
        EXPECT_EQ(describe_float(value), "floating point `" + text + "`") << value;
    }
}

TEST(DescribeString, EscapesWhatDoesNotPrint) {
    struct Case {
        std::string_view value;
        std::string_view text;
    };
    for (const auto& [value, text] : {
             Case{"abc", R"(string "abc")"}, Case{"a\"b\\c", R"(string "a\"b\\c")"},
             Case{"\t\r\n", R"(string "\t\r\n")"}, Case{std::string_view("\0", 1), R"(string "\0")"},
             Case{"\x01\x1f\x7f", R"(string "\u{1}\u{1f}\u{7f}")"}, Case{"中文", R"(string "中文")"},
             Case{"it's", R"(string "it's")"}, Case{"\xC2\xA0", R"(string "\u{a0}")"},
             Case{"\xE2\x80\x8B", R"(string "\u{200b}")"}, Case{"e\xCC\x81", R"(string "e\u{301}")"},
             Case{"😀", R"(string "😀")"},
         }) {
        EXPECT_EQ(describe_string(value), text);
    }
}

// Names sit in backticks, and an invalid_value message ends with the target type's name, for
// example u32.
TEST(ErrorTemplates, Wording) {
    EXPECT_EQ(errors::missing_field("code"), "missing field `code`");
    EXPECT_EQ(errors::duplicate_field("slug"), "duplicate field `slug`");
    EXPECT_EQ(errors::invalid_length(3, "a tuple of size 2"), "invalid length 3, expected a tuple of size 2");
    EXPECT_EQ(errors::invalid_type(describe_bool(false), "a string"), "invalid type: boolean `false`, expected a string");
    EXPECT_EQ(errors::invalid_value(describe_signed(-1), type_name::u32), "invalid value: integer `-1`, expected u32");
    EXPECT_EQ(describe_unsigned(18446744073709551615u), "integer `18446744073709551615`");
}

}  // namespace
}  // namespace orvan::api
