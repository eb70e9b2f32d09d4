#include "platform/text/white_space.hpp"

#include <cstddef>

#include "platform/text/utf8.hpp"

namespace orvan::text {
namespace {

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto next = decode_code_point(text, begin);
        if (!is_white_space(next.code_point)) break;
        begin += next.length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && is_continuation(text[start])) --start;
        if (!is_white_space(decode_code_point(text, start).code_point)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

}  // namespace orvan::text
