/*
 * Turns bytes into valid UTF-8, writing one U+FFFD for each malformed maximal subpart and copying
 * everything else as it is.
 */
#include "platform/text/utf8_lossy.hpp"

#include <string_view>

#include "platform/text/utf8.hpp"

namespace orvan::text {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::string decode_utf8_lossy(std::string bytes) {
    const std::size_t valid = valid_utf8_prefix(bytes);
    // Valid input is returned as it is, moved out of the by-value parameter.
    if (valid == bytes.size()) return bytes;

    std::string out;
    // A one-byte subpart grows by two bytes when it is replaced, so the extra 16 bytes give room
    // for a few replacements.
    out.reserve(bytes.size() + 16);
    out.append(bytes, 0, valid);
    const std::string_view text(bytes);
    std::size_t i = valid;
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            out.push_back(text[i++]);
            continue;
        }
        const auto next = decode_code_point(text, i);
        if (next.valid) {
            out.append(text.substr(i, next.length));
        } else {
            // "\xE2\x82A" takes two bytes as one subpart and gives one U+FFFD followed by "A".
            out.append(kReplacement);
        }
        i += next.length;
    }
    return out;
}

}  // namespace orvan::text
