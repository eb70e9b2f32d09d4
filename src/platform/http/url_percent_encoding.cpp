#include "platform/http/url_percent_encoding.hpp"

#include "platform/text/hex_digit.hpp"

namespace orvan::http {

using text::hex_digit_value;

bool in_encode_set(unsigned char byte, EncodeSet set) {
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
    return true;
}

void percent_encode_append(std::string& out, std::string_view bytes, EncodeSet set) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (in_encode_set(byte, set)) {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0F]);
        } else {
            out.push_back(c);
        }
    }
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 &&
            hex_digit_value(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace orvan::http
