// The strict UTF-8 reading that the URL parser, the JSON code and the text
// checks share.
#include "platform/text/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace orvan::text {
namespace {

TEST(Utf8, ValidPrefixStopsAtTheFirstMalformedSequence) {
    struct Case {
        std::string_view bytes;
        std::size_t valid;
    };
    const Case cases[] = {
        {"", 0},
        {"ascii, more than eight bytes long", 33},
        {"中文😀", 10},
        {"\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF", 9},  // the last code point of each length
        {"abcdefgh\x80", 8},                          // after a whole ASCII word
        {"a\xC0\xAF", 1},                             // overlong
        {"a\xED\xA0\x80", 1},                         // encoded surrogate
        {"a\xF4\x90\x80\x80", 1},                     // above U+10FFFF
        {"中\xE4\xB8", 3},                            // cut short
    };
    for (const auto& c : cases) {
        EXPECT_EQ(valid_utf8_prefix(c.bytes), c.valid) << c.bytes;
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid == c.bytes.size()) << c.bytes;
        EXPECT_EQ(decode_utf8(c.bytes).has_value(), c.valid == c.bytes.size()) << c.bytes;
    }
}

TEST(Utf8, DecodesAndEncodesEveryLength) {
    const std::u32string code_points = {U'a', U'\u00E9', U'\u4E2D', U'\U0001F600', U'\U0010FFFF'};
    std::string bytes;
    for (char32_t c : code_points) append_utf8(bytes, c);
    EXPECT_EQ(bytes, "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF");
    EXPECT_EQ(decode_utf8(bytes), code_points);
}

}  // namespace
}  // namespace orvan::text
