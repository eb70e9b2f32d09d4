/*
 * Converts one host label between code points and its Punycode text. Both directions carry the
 * same running state through their loops: n, the next code point to place; delta (encode) or i
 * (decode), a position counter; and bias, which adapt recomputes after each inserted code point
 * and which threshold uses to set the digit cut-offs. Additions and multiplications that could
 * pass 2^32 - 1 are checked first, so an oversized label yields nothing rather than a wrapped
 * result.
 */
#include "platform/http/punycode.hpp"

#include <cstdint>
#include <limits>

namespace orvan::http::punycode {

namespace {

constexpr std::uint32_t kBase = 36;
constexpr std::uint32_t kTMin = 1;
constexpr std::uint32_t kTMax = 26;
constexpr std::uint32_t kSkew = 38;
constexpr std::uint32_t kDamp = 700;
constexpr std::uint32_t kInitialBias = 72;
constexpr std::uint32_t kInitialN = 0x80;
constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();

// Damps the delta (by kDamp on the first insertion, by half after that) and scales it up by its
// share of the points handled. It then divides by 35 while the delta is above 455, adding 36 per
// division, to get the next bias.
std::uint32_t adapt(std::uint32_t delta, std::uint32_t points, bool first_time) {
    delta = first_time ? delta / kDamp : delta / 2;
    delta += delta / points;
    std::uint32_t k = 0;
    while (delta > ((kBase - kTMin) * kTMax) / 2) {
        delta /= kBase - kTMin;
        k += kBase;
    }
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

// Clamps k - bias into 1..26; for example, with bias 72, k = 36 and k = 72 give 1, and k = 108
// gives 26 because 108 >= 98.
std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
    if (k <= bias) return kTMin;
    if (k >= bias + kTMax) return kTMax;
    return k - bias;
}

// Digits 0..25 are 'a'..'z' and 26..35 are '0'..'9'.
char encode_digit(std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

// Upper and lower case decode alike; any other character returns kBase, which the caller rejects
// as out of range.
std::uint32_t decode_digit(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0') + 26;
    if (c >= 'a' && c <= 'z') return static_cast<std::uint32_t>(c - 'a');
    if (c >= 'A' && c <= 'Z') return static_cast<std::uint32_t>(c - 'A');
    return kBase;
}

}  // namespace

std::optional<std::string> encode(std::u32string_view label) {
    std::string out;
    for (char32_t c : label) {
        if (c < 0x80) out.push_back(static_cast<char>(c));
    }
    const auto basic = static_cast<std::uint32_t>(out.size());
    std::uint32_t handled = basic;
    // Basic code points are copied first, in order, and the '-' follows only when there was at
    // least one.
    if (basic > 0) out.push_back('-');

    std::uint32_t n = kInitialN;
    std::uint32_t delta = 0;
    std::uint32_t bias = kInitialBias;
    while (handled < label.size()) {
        // The smallest code point not yet handled, which is at least n.
        std::uint32_t m = kMax;
        for (char32_t c : label) {
            if (c >= n && c < m) m = c;
        }
        // delta grows by (m - n) * (handled + 1); this bound refuses the step before the sum could
        // pass kMax.
        if (m - n > (kMax - delta) / (handled + 1)) return std::nullopt;
        delta += (m - n) * (handled + 1);
        n = m;
        for (char32_t c : label) {
            // Each smaller code point already placed moves the position on by one; a wrap to zero
            // is overflow.
            if (c < n && ++delta == 0) return std::nullopt;
            if (c != n) continue;
            std::uint32_t q = delta;
            // Writes q as a variable-length number in base 36 whose per-digit thresholds depend on
            // bias; the first digit below its threshold ends it.
            for (std::uint32_t k = kBase;; k += kBase) {
                const std::uint32_t t = threshold(k, bias);
                if (q < t) break;
                out.push_back(encode_digit(t + (q - t) % (kBase - t)));
                q = (q - t) / (kBase - t);
            }
            out.push_back(encode_digit(q));
            bias = adapt(delta, handled + 1, handled == basic);
            delta = 0;
            ++handled;
        }
        ++delta;
        ++n;
    }
    return out;
}

std::optional<std::u32string> decode(std::string_view encoded) {
    std::u32string out;
    std::size_t delimiter = 0;
    // The last '-' splits the basic code points from the digits. With no '-', or only a leading
    // one, delimiter stays 0, so the whole text is read as digits, and a leading '-' is then
    // rejected as a non-digit.
    for (std::size_t j = 0; j < encoded.size(); ++j) {
        if (encoded[j] == '-') delimiter = j;
    }
    for (std::size_t j = 0; j < delimiter; ++j) {
        const auto c = static_cast<unsigned char>(encoded[j]);
        if (c >= 0x80) return std::nullopt;
        out.push_back(c);
    }

    std::uint32_t n = kInitialN;
    std::uint32_t i = 0;
    std::uint32_t bias = kInitialBias;
    for (std::size_t in = delimiter > 0 ? delimiter + 1 : 0; in < encoded.size();) {
        const std::uint32_t old_i = i;
        std::uint32_t w = 1;
        for (std::uint32_t k = kBase;; k += kBase) {
            if (in >= encoded.size()) return std::nullopt;
            const std::uint32_t digit = decode_digit(encoded[in++]);
            if (digit >= kBase) return std::nullopt;
            if (digit > (kMax - i) / w) return std::nullopt;
            i += digit * w;
            const std::uint32_t t = threshold(k, bias);
            if (digit < t) break;
            if (w > kMax / (kBase - t)) return std::nullopt;
            w *= kBase - t;
        }
        // length is the count after insertion: i / length advances n and i % length is the
        // insertion index. For example, i = 7 with 3 code points so far gives length 4, n += 1 and
        // index 3.
        const auto length = static_cast<std::uint32_t>(out.size()) + 1;
        bias = adapt(i - old_i, length, old_i == 0);
        if (i / length > kMax - n) return std::nullopt;
        n += i / length;
        i %= length;
        // Code points beyond Unicode and surrogates are refused.
        if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
        out.insert(out.begin() + i, static_cast<char32_t>(n));
        ++i;
    }
    return out;
}

}  // namespace orvan::http::punycode
