#include "platform/text/json_string.hpp"

#include <array>

#include "platform/text/utf8.hpp"

namespace orvan::text {
namespace {

// Per byte: 0 when it is copied as is, 'u' for the \u00xx form, '*' for a
// non-ASCII byte whose sequence must be looked at (Script only), otherwise
// the letter that follows the backslash.
constexpr std::array<char, 256> escapes_for(JsonStringMode mode) {
    std::array<char, 256> table{};
    for (int byte = 0; byte < 0x20; ++byte) table[byte] = 'u';
    table['\b'] = 'b';
    table['\t'] = 't';
    table['\n'] = 'n';
    table['\f'] = 'f';
    table['\r'] = 'r';
    table['"'] = '"';
    table['\\'] = '\\';
    if (mode != JsonStringMode::Json) {
        table[0x7F] = 'u';
        for (int byte = 0x80; byte < 0x100; ++byte) table[byte] = '*';
    }
    return table;
}

constexpr auto kJsonEscapes = escapes_for(JsonStringMode::Json);
constexpr auto kScriptEscapes = escapes_for(JsonStringMode::Script);
static_assert(escapes_for(JsonStringMode::Ascii) == kScriptEscapes);

constexpr char kHexDigits[] = "0123456789abcdef";

void append_unicode_escape(std::string& out, char32_t code) {
    const char six[] = {'\\',
                        'u',
                        kHexDigits[(code >> 12) & 0xF],
                        kHexDigits[(code >> 8) & 0xF],
                        kHexDigits[(code >> 4) & 0xF],
                        kHexDigits[code & 0xF]};
    out.append(six, sizeof six);
}

}  // namespace

void append_json_string(std::string& out, std::string_view text, JsonStringMode mode) {
    const auto& escapes = mode == JsonStringMode::Json ? kJsonEscapes : kScriptEscapes;
    const bool ascii = mode == JsonStringMode::Ascii;
    // Room for the text without escapes up front, so a long text grows the
    // buffer once instead of once per doubling.
    const std::size_t unescaped_size = out.size() + text.size() + 2;
    if (out.capacity() < unescaped_size) out.reserve(unescaped_size);
    out.push_back('"');
    // Plain bytes are copied in runs, up to the next byte that needs an escape.
    const char* run = text.data();
    const char* const end = text.data() + text.size();
    const char* cursor = run;
    while (cursor != end) {
        const auto byte = static_cast<unsigned char>(*cursor);
        const char escape = escapes[byte];
        if (escape == 0) [[likely]] {
            ++cursor;
            continue;
        }
        if (escape == '*') {
            const auto next = decode_code_point(text, static_cast<std::size_t>(cursor - text.data()));
            if (next.valid && !ascii && next.code_point != 0x2028 && next.code_point != 0x2029) {
                cursor += next.length;
                continue;
            }
            out.append(run, cursor);
            const char32_t code = next.valid ? next.code_point : kReplacementCharacter;
            if (code > 0xFFFF) {
                append_unicode_escape(out, 0xD800 + ((code - 0x10000) >> 10));
                append_unicode_escape(out, 0xDC00 + ((code - 0x10000) & 0x3FF));
            } else {
                append_unicode_escape(out, code);
            }
            cursor += next.length;
            run = cursor;
            continue;
        }
        out.append(run, cursor);
        if (escape == 'u') {
            append_unicode_escape(out, byte);
        } else {
            const char two[] = {'\\', escape};
            out.append(two, sizeof two);
        }
        run = ++cursor;
    }
    out.append(run, end);
    out.push_back('"');
}

}  // namespace orvan::text
