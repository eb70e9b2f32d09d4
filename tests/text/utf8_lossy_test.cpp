// Decoding response bytes as UTF-8 with U+FFFD for each maximal subpart.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/utf8_lossy.hpp"

namespace orvan::text {
namespace {

// The three UTF-8 bytes of U+FFFD, so expected outputs count replacements instead of spelling
// bytes.
constexpr std::string_view R = "\xEF\xBF\xBD";  // U+FFFD

// Builds n replacement characters in a row; n of zero gives an empty string.
std::string r(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += R;
    return out;
}

TEST(Utf8Lossy, ValidTextIsUnchanged) {
    // The last text holds the highest code point of each encoded length (U+007F, U+07FF, U+FFFF,
    // U+10FFFF), so every range's upper edge passes through untouched.
    for (std::string_view text : {"", "ascii only, longer than eight bytes", "中文😀é", "\x7f\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF"}) {
        EXPECT_EQ(decode_utf8_lossy(std::string(text)), text);
    }
}

TEST(Utf8Lossy, MaximalSubparts) {
    struct Case {
        std::string_view bytes;
        std::string expected;
    };
    for (const auto& [bytes, expected] : {
             // Bytes that can never continue a sequence each get their own replacement (C0 AF
             // gives two, E0 80 AF three). A valid but cut-short prefix gets one replacement in
             // total, and the byte that cut it is read afresh (F0 9F 98 then a whole emoji).
             Case{"\x80", r(1)}, Case{"a\xFFz", "a" + r(1) + "z"}, Case{"\xC0\xAF", r(2)},
             Case{"\xE0\x80\xAF", r(3)}, Case{"\xED\xA0\x80", r(3)}, Case{"\xF4\x90\x80\x80", r(4)},
             Case{"\xF5", r(1)}, Case{"\xE4\xB8", r(1)}, Case{"\xE4\xB8x", r(1) + "x"},
             Case{"\xF0\x9F\x98", r(1)}, Case{"\xF0\x9F\x98\xF0\x9F\x98\x80", r(1) + "😀"},
             Case{"\xC3", r(1)}, Case{"\xC3\xC3\xA9", r(1) + "é"},
             // The classic example: 61 F1 80 80 E1 80 C2 62 80 63 80 BF 64.
             Case{"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
                  "a" + r(1) + r(1) + r(1) + "b" + r(1) + "c" + r(2) + "d"},
         }) {
        // The whole output is compared, so one extra or missing replacement anywhere fails the
        // case.
        EXPECT_EQ(decode_utf8_lossy(std::string(bytes)), expected);
    }
}

}  // namespace
}  // namespace orvan::text
