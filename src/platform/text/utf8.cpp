/*
 * Checks and decodes whole byte strings with decode_code_point, so they accept exactly the
 * sequences that it accepts.
 */
#include "platform/text/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace orvan::text {

std::size_t valid_utf8_prefix(std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        // ASCII runs, eight bytes at a time.
        while (size - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, data + i, 8);
            if (word & 0x8080808080808080ULL) break;
            i += 8;
        }
        if (i == size) break;
        if (data[i] < 0x80) {
            ++i;
            continue;
        }
        const DecodedCodePoint next = decode_code_point(bytes, i);
        // The loop stops at the first malformed sequence, so i is the offset where it begins.
        if (!next.valid) break;
        i += next.length;
    }
    return i;
}

std::optional<std::u32string> decode_utf8(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const DecodedCodePoint next = decode_code_point(bytes, i);
        // A single malformed sequence anywhere makes the whole result empty.
        if (!next.valid) return std::nullopt;
        out.push_back(next.code_point);
        i += next.length;
    }
    return out;
}

}  // namespace orvan::text
