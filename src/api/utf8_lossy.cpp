/*
 * Finds the longest well-formed UTF-8 prefix of a byte string and builds a copy in which each
 * malformed run becomes U+FFFD. Both functions use sequence_at, which applies the same lead-byte
 * and second-byte ranges as a strict validator. On failure it reports the maximal subpart, which
 * is replaced as one unit. decode_utf8_lossy scans with valid_utf8_prefix first, so well-formed
 * input is returned as it came in.
 */
#include "api/utf8_lossy.hpp"

#include <cstdint>
#include <cstring>

namespace orvan_client::api {
namespace {

// U+FFFD, the replacement character, encoded as UTF-8.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at p (1 to 4), or 0 when the bytes there
// are malformed; `subpart` then receives the length of the maximal subpart
// (at least 1), which is replaced as a whole.
std::size_t sequence_at(const unsigned char* p, const unsigned char* end, std::size_t& subpart) {
    const unsigned char lead = p[0];
    std::size_t need = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        subpart = 1;
        return 0;
    }
    std::size_t have = 1;
    // For E2 82 41 the second byte fits and the third does not, so have is 2: E2 82 become one
    // U+FFFD and 41 is kept. A sequence cut off by end is counted the same way.
    for (std::size_t i = 1; i <= need; ++i) {
        if (p + i >= end) break;
        const unsigned char c = p[i];
        const bool fits = (i == 1) ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
        if (!fits) break;
        ++have;
    }
    if (have == need + 1) return have;
    subpart = have;
    return 0;
}

}  // namespace

std::size_t valid_utf8_prefix(std::string_view bytes) {
    const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* p = begin;
    const auto* end = begin + bytes.size();
    while (p < end) {
        // ASCII runs, eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            // Any byte with its top bit set leaves the fast path; memcpy is used so the eight-byte
            // load need not be aligned.
            if (word & 0x8080808080808080ULL) break;
            p += 8;
        }
        if (p == end) break;
        if (*p < 0x80) {
            ++p;
            continue;
        }
        std::size_t subpart = 0;
        const std::size_t n = sequence_at(p, end, subpart);
        // This stops at the first malformed byte, so for the bytes 61 62 FF the prefix length is
        // 2.
        if (n == 0) break;
        p += n;
    }
    return static_cast<std::size_t>(p - begin);
}

std::string decode_utf8_lossy(std::string bytes) {
    std::size_t valid = valid_utf8_prefix(bytes);
    if (valid == bytes.size()) return bytes;

    std::string out;
    out.reserve(bytes.size() + 16);
    out.append(bytes, 0, valid);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + valid;
    const auto* end = reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size();
    while (p < end) {
        if (*p < 0x80) {
            out.push_back(static_cast<char>(*p++));
            continue;
        }
        std::size_t subpart = 0;
        const std::size_t n = sequence_at(p, end, subpart);
        if (n == 0) {
            out.append(kReplacement);
            // subpart is at least 1, so the loop always moves forward.
            p += subpart;
        } else {
            out.append(reinterpret_cast<const char*>(p), n);
            p += n;
        }
    }
    return out;
}

}  // namespace orvan_client::api
