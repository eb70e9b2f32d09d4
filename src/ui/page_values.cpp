/*
 * Turns JSON members and typed text into page values. key_text gives a member's string, or an
 * empty string for anything else. read_integer accepts only an optional sign followed by decimal
 * digits whose value fits 64 bits, and rejects everything else.
 */
#include "ui/page_values.hpp"

#include <limits>

namespace orvan::ui {

std::string key_text(const api::json::Value& element, std::string_view key) {
    const api::json::Value* member = element.find(key);
    if (member == nullptr) return std::string();
    const std::string* text = member->get_if<std::string>();
    return text != nullptr ? *text : std::string();
}

std::optional<std::int64_t> read_integer(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // The magnitude may reach 2^63 for a negative value.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : std::uint64_t{std::numeric_limits<std::int64_t>::max()};
    std::uint64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Checks for overflow before multiplying. For a positive text the limit is
        // 9223372036854775807: at magnitude 922337203685477580, digit 7 passes because
        // (limit-7)/10 equals the magnitude, while digit 8 fails.
        if (magnitude > (limit - digit) / 10) return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (!negative) return static_cast<std::int64_t>(magnitude);
    // -(2^63) has no positive counterpart: negate in unsigned arithmetic.
    return static_cast<std::int64_t>(~magnitude + 1);
}

}  // namespace orvan::ui
