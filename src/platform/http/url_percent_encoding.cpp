/*
 * Percent-encodes URL text byte by byte: in_encode_set decides whether a byte belongs to a set,
 * and each set reaches the sets it contains by recursion; percent_encode_append writes member
 * bytes as %XX and copies every other byte unchanged.
 */
#include "platform/http/url_percent_encoding.hpp"

namespace orvan::http {

namespace {

bool in_encode_set(unsigned char byte, EncodeSet set) {
    // Bytes below 0x20 and from 0x7F up are in every set, so the cases below only add printable
    // ASCII.
    if (byte < 0x20 || byte >= 0x7F) return true;
    const char c = static_cast<char>(byte);
    switch (set) {
        case EncodeSet::C0Control:
            return false;
        case EncodeSet::Fragment:
            return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
        case EncodeSet::Query:
            return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
        case EncodeSet::SpecialQuery:
            return c == '\'' || in_encode_set(byte, EncodeSet::Query);
        case EncodeSet::Path:
            return c == '?' || c == '`' || c == '{' || c == '}' || in_encode_set(byte, EncodeSet::Query);
        case EncodeSet::Userinfo:
            return c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= '^') ||
                   c == '|' || in_encode_set(byte, EncodeSet::Path);
    }
    // Reached only for a value outside the listed sets, which then encodes every byte.
    return true;
}

}  // namespace

void percent_encode_append(std::string& out, std::string_view bytes, EncodeSet set) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (in_encode_set(byte, set)) {
            out.push_back('%');
            // High nibble, then low nibble: '<' (0x3C) gives kHex[3] and kHex[12], which is "%3C".
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0F]);
        } else {
            out.push_back(c);
        }
    }
}

}  // namespace orvan::http
