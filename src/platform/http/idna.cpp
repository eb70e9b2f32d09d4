/*
 * Converts a UTF-8 domain to its ASCII form in two passes. map_code_point sends each code point to
 * a per-block mapper, which appends its folded form, drops it, or refuses the whole domain.
 * domain_to_ascii then splits the mapped text at '.', and label_to_ascii keeps ASCII labels,
 * checking any "xn--" label with valid_ace_label, or Punycode-encodes the rest. A plain ASCII
 * domain with no "xn--" label skips both passes and is only lower-cased.
 */
#include "platform/http/idna.hpp"

#include "platform/http/punycode.hpp"
#include "platform/text/ascii_case.hpp"
#include "platform/text/utf8.hpp"

namespace orvan::http {

namespace {

// Mapped appends one or more code points, Ignored appends none, and Refused makes domain_to_ascii
// return nothing.
enum class Mapping { Mapped, Ignored, Refused };

bool between(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

// Case pairs laid out as capital, small, capital, small... from `first`.
bool capital_of_pair(char32_t c, char32_t first, char32_t last) {
    // E.g. with first 0x100, 0x102 is an even distance from the start and counts as a capital, so
    // it becomes 0x103; 0x103 itself is left alone.
    return between(c, first, last) && (c - first) % 2 == 0;
}

// Reached only for 0x80..0xFF. A few code points become ASCII or a short sequence, one is dropped,
// and the listed ones are refused. 0xC0..0xDE, except 0xD7, shift up by 0x20 (e.g. 0xC9 becomes
// 0xE9), and the rest pass unchanged.
Mapping map_latin1(char32_t c, std::u32string& out) {
    switch (c) {
        case 0xAA: out += U'a'; return Mapping::Mapped;
        case 0xAD: return Mapping::Ignored;
        case 0xB2: out += U'2'; return Mapping::Mapped;
        case 0xB3: out += U'3'; return Mapping::Mapped;
        case 0xB5: out += U'\u03BC'; return Mapping::Mapped;
        case 0xB9: out += U'1'; return Mapping::Mapped;
        case 0xBA: out += U'o'; return Mapping::Mapped;
        case 0xBC: out += U"1\u20444"; return Mapping::Mapped;
        case 0xBD: out += U"1\u20442"; return Mapping::Mapped;
        case 0xBE: out += U"3\u20444"; return Mapping::Mapped;
        // Spacing accents map to a space and a combining mark.
        case 0xA0: case 0xA8: case 0xAF: case 0xB4: case 0xB8: return Mapping::Refused;
        default: break;
    }
    if (c < 0xA0) return Mapping::Refused;  // C1 controls
    if (between(c, 0xC0, 0xDE) && c != 0xD7) {
        out += c + 0x20;
        return Mapping::Mapped;
    }
    out += c;
    return Mapping::Mapped;
}

Mapping map_latin_extended_a(char32_t c, std::u32string& out) {
    switch (c) {
        case 0x130: out += U"i\u0307"; return Mapping::Mapped;
        case 0x132: case 0x133: out += U"ij"; return Mapping::Mapped;
        case 0x13F: case 0x140: out += U"l\u00B7"; return Mapping::Mapped;
        case 0x149: out += U"\u02BCn"; return Mapping::Mapped;
        case 0x178: out += U'\u00FF'; return Mapping::Mapped;
        case 0x17F: out += U's'; return Mapping::Mapped;
        default: break;
    }
    // Each pair range sets its own parity, so 0x139 is a capital and 0x13A its small letter; a
    // code point outside every range, e.g. 0x138, passes unchanged.
    const bool capital = capital_of_pair(c, 0x100, 0x12F) || capital_of_pair(c, 0x134, 0x137) ||
                         capital_of_pair(c, 0x139, 0x148) || capital_of_pair(c, 0x14A, 0x177) ||
                         capital_of_pair(c, 0x179, 0x17E);
    out += capital ? c + 1 : c;
    return Mapping::Mapped;
}

Mapping map_greek(char32_t c, std::u32string& out) {
    switch (c) {
        case 0x37E: out += U';'; return Mapping::Mapped;
        case 0x386: out += U'\u03AC'; return Mapping::Mapped;
        case 0x387: out += U'\u00B7'; return Mapping::Mapped;
        // E.g. 0x388 plus 0x25 gives 0x3AD.
        case 0x388: case 0x389: case 0x38A: out += c + 0x25; return Mapping::Mapped;
        case 0x38C: out += U'\u03CC'; return Mapping::Mapped;
        case 0x38E: case 0x38F: out += c + 0x3F; return Mapping::Mapped;
        case 0x3A2: return Mapping::Refused;  // unassigned
        case 0x3D0: out += U'\u03B2'; return Mapping::Mapped;
        case 0x3D1: case 0x3F4: out += U'\u03B8'; return Mapping::Mapped;
        case 0x3D5: out += U'\u03C6'; return Mapping::Mapped;
        case 0x3D6: out += U'\u03C0'; return Mapping::Mapped;
        case 0x3F0: out += U'\u03BA'; return Mapping::Mapped;
        case 0x3F1: out += U'\u03C1'; return Mapping::Mapped;
        case 0x3F5: out += U'\u03B5'; return Mapping::Mapped;
        case 0x3F9: out += U'\u03C3'; return Mapping::Mapped;
        default: break;
    }
    // 0x391..0x3AB shift down the block by 0x20, e.g. 0x391 to 0x3B1; 0x3A2 never gets here,
    // because the switch refuses it.
    out += between(c, 0x391, 0x3AB) ? c + 0x20 : c;
    return Mapping::Mapped;
}

// Never refuses. Two capital runs shift by fixed offsets, e.g. 0x400 to 0x450 and 0x410 to 0x430;
// later capitals fold pairwise to the next code point.
Mapping map_cyrillic(char32_t c, std::u32string& out) {
    if (between(c, 0x400, 0x40F)) {
        out += c + 0x50;
    } else if (between(c, 0x410, 0x42F)) {
        out += c + 0x20;
    } else if (c == 0x4C0) {
        out += U'\u04CF';
    } else if (capital_of_pair(c, 0x460, 0x481) || capital_of_pair(c, 0x48A, 0x4BF) ||
               capital_of_pair(c, 0x4C1, 0x4CE) || capital_of_pair(c, 0x4D0, 0x52F)) {
        out += c + 1;
    } else {
        out += c;
    }
    return Mapping::Mapped;
}

// The mask test matches any code point whose low 16 bits are 0xFFFE or 0xFFFF, in every plane,
// e.g. 0x1FFFE.
bool refused(char32_t c) {
    return c == 0x1680 || between(c, 0x2000, 0x200A) ||           // spaces
           c == 0x200C || c == 0x200D ||                          // joiners
           c == 0x200E || c == 0x200F || between(c, 0x2028, 0x202F) ||
           c == 0x205F || between(c, 0x2066, 0x2069) || c == 0x3000 ||
           between(c, 0xE000, 0xF8FF) || between(c, 0xFDD0, 0xFDEF) ||  // private use, non-characters
           between(c, 0xFFF9, 0xFFFD) || (c & 0xFFFE) == 0xFFFE ||
           between(c, 0xE0000, 0xE00FF) || c >= 0xF0000;
}

bool ignored(char32_t c) {
    return c == 0x34F || between(c, 0x180B, 0x180D) || c == 0x180F || c == 0x200B || c == 0x2060 ||
           c == 0x2064 || between(c, 0xFE00, 0xFE0F) || c == 0xFEFF || between(c, 0x1BCA0, 0x1BCA3) ||
           between(c, 0xE0100, 0xE01EF);
}

// The block mappers take everything up to 0x52F, except the range 0x180..0x36F, so the ignored and
// refused checks apply only to code points that no block mapper takes.
Mapping map_code_point(char32_t c, std::u32string& out) {
    if (c < 0x80) {
        out += (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
        return Mapping::Mapped;
    }
    if (c <= 0xFF) return map_latin1(c, out);
    if (c <= 0x17F) return map_latin_extended_a(c, out);
    if (between(c, 0x370, 0x3FF)) return map_greek(c, out);
    if (between(c, 0x400, 0x52F)) return map_cyrillic(c, out);
    if (ignored(c)) return Mapping::Ignored;
    if (refused(c)) return Mapping::Refused;
    if (between(c, 0x531, 0x556)) {
        out += c + 0x30;
    } else if (c == 0x587) {
        out += U"\u0565\u0582";
    } else if (between(c, 0x10A0, 0x10C5) || c == 0x10C7 || c == 0x10CD) {
        out += c + 0x1C60;
    } else if (c == 0x1E9E) {
        out += U"ss";
    } else if (capital_of_pair(c, 0x1E00, 0x1E95) || capital_of_pair(c, 0x1EA0, 0x1EFF)) {
        out += c + 1;
    } else if (c == 0x3002 || c == 0xFF61) {
        out += U'.';
    } else if (between(c, 0xFF01, 0xFF5E)) {
        // Full-width forms shift to ASCII and are mapped again; e.g. 0xFF21 minus 0xFEE0 is 0x41,
        // which the ASCII branch lower-cases to 0x61.
        return map_code_point(c - 0xFEE0, out);
    } else {
        out += c;
    }
    return Mapping::Mapped;
}

bool is_ascii(std::u32string_view text) {
    for (char32_t c : text) {
        if (c >= 0x80) return false;
    }
    return true;
}

bool starts_with_ace_prefix(std::u32string_view label) {
    return label.size() >= 4 && label.substr(0, 4) == U"xn--";
}

// An "xn--" label must stand for a label that the mapping leaves unchanged.
bool valid_ace_label(std::u32string_view label) {
    std::string ascii;
    // The label is known to be ASCII here, so each code point fits in a char.
    for (char32_t c : label.substr(4)) ascii.push_back(static_cast<char>(c));
    const auto decoded = punycode::decode(ascii);
    // A payload that cannot be decoded, or that decodes to nothing, is refused.
    if (!decoded || decoded->empty()) return false;
    for (char32_t c : *decoded) {
        std::u32string mapped;
        // A code point that folds, is dropped or refused, grows into several, or is '.' could not
        // have come out of the mapping, so the label is refused; e.g. a decoded 'A' maps to 'a'.
        if (map_code_point(c, mapped) != Mapping::Mapped || mapped.size() != 1 || mapped[0] != c ||
            c == U'.') {
            return false;
        }
    }
    return true;
}

std::optional<std::string> label_to_ascii(std::u32string_view label) {
    // ASCII labels were already lower-cased by the mapping and are kept as they are; an empty
    // label also passes, so "a..b" keeps its empty label.
    if (is_ascii(label)) {
        if (starts_with_ace_prefix(label) && !valid_ace_label(label)) return std::nullopt;
        std::string out;
        for (char32_t c : label) out.push_back(static_cast<char>(c));
        return out;
    }
    auto encoded = punycode::encode(label);
    if (!encoded) return std::nullopt;
    return "xn--" + *encoded;
}

bool ascii_fast_path(std::string_view domain) {
    std::size_t label_start = 0;
    // The loop runs one past the end so that the last label is checked too. Any byte from 0x80 up,
    // or any label starting with "xn--" in any case, sends the domain down the full path; e.g.
    // "XN--abc.com" does.
    for (std::size_t i = 0; i <= domain.size(); ++i) {
        if (i < domain.size() && static_cast<unsigned char>(domain[i]) >= 0x80) return false;
        if (i == domain.size() || domain[i] == '.') {
            const auto label = domain.substr(label_start, i - label_start);
            if (label.size() >= 4 && (label[0] == 'x' || label[0] == 'X') && (label[1] == 'n' || label[1] == 'N') &&
                label[2] == '-' && label[3] == '-') {
                return false;
            }
            label_start = i + 1;
        }
    }
    return true;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
    if (ascii_fast_path(domain)) {
        // Fast-path output is only the lower-cased input, so an empty domain is refused here.
        std::string out = orvan::text::ascii_lower(domain);
        if (out.empty()) return std::nullopt;
        return out;
    }

    const auto code_points = text::decode_utf8(domain);
    if (!code_points) return std::nullopt;
    std::u32string mapped;
    // The whole domain is mapped before it is split, so mapped full stops split labels as well.
    for (char32_t c : *code_points) {
        if (map_code_point(c, mapped) == Mapping::Refused) return std::nullopt;
    }

    std::string out;
    std::size_t label_start = 0;
    // i runs up to mapped.size() so that the last label is emitted; every label except the first
    // is added after a '.'.
    for (std::size_t i = 0; i <= mapped.size(); ++i) {
        if (i < mapped.size() && mapped[i] != U'.') continue;
        const auto label = label_to_ascii(std::u32string_view(mapped).substr(label_start, i - label_start));
        if (!label) return std::nullopt;
        if (label_start > 0) out.push_back('.');
        out += *label;
        label_start = i + 1;
    }
    // E.g. a domain made only of ignored code points maps to nothing and is refused here.
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace orvan::http
