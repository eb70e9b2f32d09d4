// UTF-8 decoding and encoding shared by the URL parser, the JSON code and
// the text checks: one strict reading of the bytes for all of them.
//
//   const auto next = decode_code_point(bytes, i);
//   if (!next.valid) out += "\uFFFD";   // next.length bytes: the maximal subpart
//   i += next.length;
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvan::text {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

struct DecodedCodePoint {
    char32_t code_point;  // U+FFFD when not valid
    std::size_t length;   // bytes taken: the whole sequence, or the maximal subpart (at least 1)
    bool valid;
};

// Decodes the code point at `index` (< bytes.size()) strictly: no overlong
// forms, no surrogates, nothing above U+10FFFF. A malformed sequence gives
// the length of its maximal subpart, the longest prefix that could still have
// begun a valid sequence, so a caller replacing it resumes at the byte that
// broke it.
[[nodiscard]] inline DecodedCodePoint decode_code_point(std::string_view bytes, std::size_t index) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(index);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t need = 0;
    char32_t code_point = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        code_point = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        code_point = lead & 0x07;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        return {kReplacementCharacter, 1, false};
    }
    std::size_t have = 1;
    for (std::size_t k = 1; k <= need && index + k < bytes.size(); ++k) {
        const unsigned char c = byte(index + k);
        const bool fits = k == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
        if (!fits) break;
        code_point = (code_point << 6) | (c & 0x3F);
        ++have;
    }
    if (have == need + 1) return {code_point, have, true};
    return {kReplacementCharacter, have, false};
}

// Length of the longest prefix of `bytes` that is valid UTF-8.
[[nodiscard]] std::size_t valid_utf8_prefix(std::string_view bytes);

// Strict UTF-8, as decode_code_point reads it.
[[nodiscard]] inline bool is_valid_utf8(std::string_view bytes) { return valid_utf8_prefix(bytes) == bytes.size(); }

// The code points of `bytes`, or nothing when they are not valid UTF-8.
[[nodiscard]] std::optional<std::u32string> decode_utf8(std::string_view bytes);

// Appends the UTF-8 form of `code_point` (a scalar value) to `out`.
inline void append_utf8(std::string& out, char32_t code_point) {
    if (code_point < 0x80) {
        out.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        const char bytes[] = {static_cast<char>(0xC0 | (code_point >> 6)),
                              static_cast<char>(0x80 | (code_point & 0x3F))};
        out.append(bytes, 2);
    } else if (code_point < 0x10000) {
        const char bytes[] = {static_cast<char>(0xE0 | (code_point >> 12)),
                              static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)),
                              static_cast<char>(0x80 | (code_point & 0x3F))};
        out.append(bytes, 3);
    } else {
        const char bytes[] = {static_cast<char>(0xF0 | (code_point >> 18)),
                              static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)),
                              static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)),
                              static_cast<char>(0x80 | (code_point & 0x3F))};
        out.append(bytes, 4);
    }
}

}  // namespace orvan::text
