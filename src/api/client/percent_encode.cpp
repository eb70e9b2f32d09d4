/*
 * Escapes bytes as %XX, keeping only the unreserved ASCII set, and wraps that for path segments by
 * refusing the two dot segments.
 */
#include "api/client/percent_encode.hpp"

namespace orvan::api {

namespace {

bool is_kept(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

}  // namespace

std::string percent_encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Bytes above 0x7F index kHex as 0..15 only after this cast, since a signed char would
        // shift a negative value.
        const auto byte = static_cast<unsigned char>(c);
        if (is_kept(byte)) {
            out.push_back(c);
        } else {
            out.push_back('%');
            // High nibble, then low: '/' (0x2F) gives '2' and 'F', so "%2F".
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xF]);
        }
    }
    return out;
}

std::optional<std::string> path_segment(std::string_view text) {
    if (text == "." || text == "..") return std::nullopt;
    return percent_encode(text);
}

}  // namespace orvan::api
