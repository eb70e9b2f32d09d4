/*
 * Turns the host text of a URL into its serialised form. The result is a bracketed IPv6 address,
 * an opaque host for non-special schemes, or a domain. A domain is percent-decoded, converted by
 * domain_to_ascii, checked for forbidden bytes, and parsed as IPv4 when its last label is numeric.
 * Addresses are parsed into numbers and written back in one canonical text, so different spellings
 * of one address end up equal.
 */
#include "platform/http/url_host.hpp"

#include <array>
#include <cstdint>
#include <vector>

#include <fmt/format.h>

#include "platform/http/idna.hpp"
#include "platform/http/url_percent_encoding.hpp"
#include "platform/text/hex_digit.hpp"
#include "platform/text/percent_decode.hpp"
#include "platform/text/utf8.hpp"

namespace orvan::http {

using text::hex_digit_value;

namespace {

using Ipv6Address = std::array<std::uint16_t, 8>;

// Characters no host may contain, opaque or not.
bool is_forbidden_host_code_point(char c) {
    switch (c) {
        case '\0': case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
        case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
            return true;
        default:
            return false;
    }
}

// Domains also refuse every control byte, '%' and DEL. The check runs after decoding and
// conversion, so a "%25" decoded to '%' is still refused.
bool is_forbidden_domain_code_point(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return is_forbidden_host_code_point(c) || byte <= 0x1F || c == '%' || byte == 0x7F;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One dotted part of an IPv4 address: decimal, "0x" hex or "0" octal.
// Values beyond 32 bits are capped (they fail the range checks anyway).
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
    if (input.empty()) return std::nullopt;
    int radix = 10;
    // "0x" alone leaves an empty digit string, which parses as 0; a lone "0" stays decimal.
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (char c : input) {
        const int digit = radix == 16 ? hex_digit_value(c) : (is_digit(c) ? c - '0' : -1);
        if (digit < 0 || digit >= radix) return std::nullopt;
        value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
        if (value > (std::uint64_t{1} << 40)) value = std::uint64_t{1} << 40;
    }
    return value;
}

// Splits on every dot and keeps empty parts, so "a..b." gives "a", "", "b", "" and empty input
// gives one empty part; callers rely on there being at least one.
std::vector<std::string_view> split_on_dots(std::string_view input) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= input.size(); ++i) {
        if (i == input.size() || input[i] == '.') {
            parts.push_back(input.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// A host whose last label is a number is read as an IPv4 address (or fails).
bool ends_in_a_number(std::string_view input) {
    // One trailing dot is ignored, so "1.2.3.4." is judged by "4"; an input that is only empty
    // parts has no number.
    auto parts = split_on_dots(input);
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    const std::string_view last = parts.back();
    if (!last.empty()) {
        bool all_digits = true;
        for (char c : last) all_digits = all_digits && is_digit(c);
        // Decimal digits alone decide it; otherwise it counts when the label parses as hex or
        // octal, so "example.0x1f" ends in a number.
        if (all_digits) return true;
    }
    return parse_ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::string_view input) {
    auto parts = split_on_dots(input);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (std::string_view part : parts) {
        const auto number = parse_ipv4_number(part);
        if (!number) return std::nullopt;
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) return std::nullopt;
    }
    if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) return std::nullopt;
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
    return fmt::format("{}.{}.{}.{}", (address >> 24) & 0xFF, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                       address & 0xFF);
}

// Reads up to eight 16-bit pieces of at most four hex digits each; compress marks where "::"
// stood, and an optional dotted IPv4 tail fills two pieces.
std::optional<Ipv6Address> parse_ipv6(std::string_view input) {
    Ipv6Address address{};
    int piece_index = 0;
    std::optional<int> compress;
    std::size_t pointer = 0;
    auto at = [&](std::size_t i) -> int { return i < input.size() ? static_cast<unsigned char>(input[i]) : -1; };

    // A leading ':' must be "::", and it leaves piece 0 as zero.
    if (at(pointer) == ':') {
        if (at(pointer + 1) != ':') return std::nullopt;
        pointer += 2;
        compress = ++piece_index;
    }
    while (at(pointer) != -1) {
        if (piece_index == 8) return std::nullopt;
        // The ':' after the previous piece was already consumed, so a ':' here is the second half
        // of "::"; only one is allowed, and it always stands for at least one zero piece.
        if (at(pointer) == ':') {
            if (compress) return std::nullopt;
            ++pointer;
            compress = ++piece_index;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        while (length < 4 && at(pointer) != -1 && hex_digit_value(static_cast<char>(at(pointer))) >= 0) {
            value = value * 0x10 + static_cast<unsigned>(hex_digit_value(static_cast<char>(at(pointer))));
            ++pointer;
            ++length;
        }
        // A '.' means the digits just read begin an IPv4 tail: rewind over them and reparse in
        // decimal, which needs two free pieces.
        if (at(pointer) == '.') {
            if (length == 0) return std::nullopt;
            pointer -= length;
            if (piece_index > 6) return std::nullopt;
            int numbers_seen = 0;
            while (at(pointer) != -1) {
                std::optional<unsigned> ipv4_piece;
                if (numbers_seen > 0) {
                    if (at(pointer) == '.' && numbers_seen < 4) {
                        ++pointer;
                    } else {
                        return std::nullopt;
                    }
                }
                if (at(pointer) == -1 || !is_digit(static_cast<char>(at(pointer)))) return std::nullopt;
                while (at(pointer) != -1 && is_digit(static_cast<char>(at(pointer)))) {
                    const auto number = static_cast<unsigned>(at(pointer) - '0');
                    if (!ipv4_piece) {
                        ipv4_piece = number;
                    } else if (*ipv4_piece == 0) {
                        return std::nullopt;
                    } else {
                        ipv4_piece = *ipv4_piece * 10 + number;
                    }
                    if (*ipv4_piece > 255) return std::nullopt;
                    ++pointer;
                }
                address[static_cast<std::size_t>(piece_index)] =
                    static_cast<std::uint16_t>(address[static_cast<std::size_t>(piece_index)] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
            }
            if (numbers_seen != 4) return std::nullopt;
            break;
        }
        if (at(pointer) == ':') {
            ++pointer;
            // A single trailing ':' is an error.
            if (at(pointer) == -1) return std::nullopt;
        } else if (at(pointer) != -1) {
            return std::nullopt;
        }
        address[static_cast<std::size_t>(piece_index)] = static_cast<std::uint16_t>(value);
        ++piece_index;
    }
    // Moves the pieces read after "::" to the end and leaves zeros between. For "1::2", piece 0 is
    // 1, compress is 2 and 2 lands in piece 2; the one swap moves it to piece 7.
    if (compress) {
        int swaps = piece_index - *compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[static_cast<std::size_t>(piece_index)],
                      address[static_cast<std::size_t>(*compress + swaps - 1)]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        return std::nullopt;
    }
    return address;
}

std::string serialise_ipv6(const Ipv6Address& address) {
    // The first longest run of two or more zero pieces becomes "::".
    int compress = -1;
    // Starting at 1 means a lone zero piece is never compressed; the strict '>' keeps the first of
    // equal runs.
    int best_length = 1;
    for (int i = 0; i < 8;) {
        int j = i;
        while (j < 8 && address[static_cast<std::size_t>(j)] == 0) ++j;
        if (j - i > best_length) {
            best_length = j - i;
            compress = i;
        }
        i = j == i ? i + 1 : j;
    }
    std::string out = "[";
    bool ignore_zero = false;
    for (int i = 0; i < 8; ++i) {
        // Zeros right after the compressed position are skipped, and the first non-zero piece ends
        // the run.
        if (ignore_zero && address[static_cast<std::size_t>(i)] == 0) continue;
        ignore_zero = false;
        if (compress == i) {
            // Elsewhere the previous piece already wrote one ':'; 1,0,0,0,0,0,0,2 gives "[1::2]"
            // and 1 followed by seven zeros gives "[1::]".
            out += i == 0 ? "::" : ":";
            ignore_zero = true;
            continue;
        }
        out += fmt::format("{:x}", address[static_cast<std::size_t>(i)]);
        if (i != 7) out.push_back(':');
    }
    out.push_back(']');
    return out;
}

// The text keeps its case and is not decoded; only forbidden characters make it fail.
std::optional<std::string> parse_opaque_host(std::string_view input) {
    for (char c : input) {
        if (is_forbidden_host_code_point(c)) return std::nullopt;
    }
    std::string out;
    percent_encode_append(out, input, EncodeSet::C0Control);
    return out;
}

}  // namespace

std::optional<std::string> parse_host(std::string_view input, bool opaque) {
    // A leading '[' commits to IPv6, and the closing bracket must be the last character.
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']') return std::nullopt;
        const auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) return std::nullopt;
        return serialise_ipv6(*address);
    }
    // Opaque hosts may be empty; domains may not.
    if (opaque) return parse_opaque_host(input);
    if (input.empty()) return std::nullopt;

    // Decoding comes before conversion, so "ex%61mple.com" and "example.com" give the same host.
    const std::string domain = text::percent_decode(input);
    if (!text::is_valid_utf8(domain)) return std::nullopt;
    auto ascii = domain_to_ascii(domain);
    if (!ascii) return std::nullopt;
    for (char c : *ascii) {
        if (is_forbidden_domain_code_point(c)) return std::nullopt;
    }
    if (ends_in_a_number(*ascii)) return parse_ipv4(*ascii);
    return ascii;
}

}  // namespace orvan::http
