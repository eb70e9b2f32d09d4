/*
 * Checks, decodes and trims UTF-8 text. is_valid_utf8 accepts only well-formed UTF-8.
 * trim_white_space depends on that check, because its decode_at helper reads a sequence's length
 * from the lead byte alone and validates nothing. Trimming walks code points forward from the
 * start and backward from the end, tests each with is_white_space, and returns a view into the
 * caller's text rather than a copy.
 */
#include "api/unicode_text.hpp"

#include <cstddef>

namespace orvan_client::api {
namespace {

unsigned char byte_at(std::string_view text, std::size_t index) { return static_cast<unsigned char>(text[index]); }

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes the code point starting at `index` of valid UTF-8 text and gives its length.
char32_t decode_at(std::string_view text, std::size_t index, std::size_t& length) {
    const unsigned char lead = byte_at(text, index);
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // The lead byte keeps 7 - length payload bits. For C3 A9 the mask is 0x1F, giving 0x03, and
    // the continuation byte adds 0x29, which yields U+00E9.
    char32_t code_point = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) code_point = (code_point << 6) | (byte_at(text, index + i) & 0x3F);
    return code_point;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    const std::size_t size = bytes.size();
    while (i < size) {
        const unsigned char lead = byte_at(bytes, i);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        // Bounds of the second byte exclude overlong forms, surrogates and values above U+10FFFF.
        unsigned char second_min = 0x80;
        unsigned char second_max = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) second_min = 0xA0;
            if (lead == 0xED) second_max = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) second_min = 0x90;
            if (lead == 0xF4) second_max = 0x8F;
        } else {
            return false;
        }
        // This runs before any continuation byte is read, so a sequence cut off at the end fails
        // instead of reading past the text.
        if (size - i < length) return false;
        const unsigned char second = byte_at(bytes, i + 1);
        if (second < second_min || second > second_max) return false;
        for (std::size_t k = 2; k < length; ++k) {
            if (!is_continuation(byte_at(bytes, i + k))) return false;
        }
        i += length;
    }
    return true;
}

bool is_white_space(char32_t c) {
    // These are the 25 code points of the Unicode White_Space property, not only ASCII spaces.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t length = 0;
        if (!is_white_space(decode_at(text, begin, length))) break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && is_continuation(byte_at(text, start))) --start;
        std::size_t length = 0;
        if (!is_white_space(decode_at(text, start, length))) break;
        end = start;
    }
    // Empty input, or input that is all white space, leaves begin at the end and gives an empty
    // view.
    return text.substr(begin, end - begin);
}

}  // namespace orvan_client::api
