// Punycode (the "xn--" label encoding of internationalised host names).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvan::http::punycode {

// The Punycode form of one label, without the "xn--" prefix. Nothing on
// arithmetic overflow (labels far longer than any host name).
[[nodiscard]] std::optional<std::string> encode(std::u32string_view label);

// The code points that a Punycode label (without "xn--") stands for, or
// nothing when it is not valid Punycode.
[[nodiscard]] std::optional<std::u32string> decode(std::string_view encoded);

}  // namespace orvan::http::punycode
