/*
 * Decodes UTF-8 into code points, rejecting the whole input at its first malformed sequence; an
 * empty input gives an empty string.
 */
#include "platform/http/utf8.hpp"

#include "platform/text/utf8.hpp"

namespace orvan::http::utf8 {

std::optional<std::u32string> decode(std::string_view bytes) {
    std::u32string out;
    // Each code point uses at least one byte, so the byte count is an upper bound.
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto next = text::decode_code_point(bytes, i);
        if (!next.valid) return std::nullopt;
        out.push_back(next.code_point);
        i += next.length;
    }
    return out;
}

}  // namespace orvan::http::utf8
