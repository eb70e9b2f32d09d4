/*
 * Writes UTF-8 text as a quoted JSON literal. ASCII bytes go one at a time, with quotes,
 * backslashes and control characters escaped; longer sequences are decoded, so malformed ones
 * become an escaped U+FFFD and U+2028 and U+2029 become escapes.
 */
#include "platform/webview/json_string.hpp"

#include "platform/text/utf8.hpp"

namespace orvan::webview {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_unicode_escape(std::string& out, unsigned code) {
    out += "\\u";
    out += kHex[(code >> 12) & 0xF];
    out += kHex[(code >> 8) & 0xF];
    out += kHex[(code >> 4) & 0xF];
    out += kHex[code & 0xF];
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
    // This is only a lower bound, because escapes grow the output beyond it.
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                default:
                    // DEL (0x7F) is escaped as well, although JSON would accept it raw.
                    if (c < 0x20 || c == 0x7F) {
                        append_unicode_escape(out, c);
                    } else {
                        out += static_cast<char>(c);
                    }
            }
            ++i;
            continue;
        }
        const auto next = orvan::text::decode_code_point(text, i);
        if (!next.valid) {
            append_unicode_escape(out, orvan::text::kReplacementCharacter);
        } else if (next.code_point == 0x2028 || next.code_point == 0x2029) {
            // U+2028 and U+2029 end a line inside older JavaScript string literals.
            append_unicode_escape(out, next.code_point);
        } else {
            out.append(text.substr(i, next.length));
        }
        // Advances by however many bytes the decoder consumed, valid or not.
        i += next.length;
    }
    out += '"';
}

std::string json_string(std::string_view text) {
    std::string out;
    append_json_string(out, text);
    return out;
}

}  // namespace orvan::webview
