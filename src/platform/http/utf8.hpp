// UTF-8 to code points and back, for the URL parser's host handling.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvan::http::utf8 {

// The code points of `bytes`, or nothing when the bytes are not well-formed
// UTF-8 (overlong forms, surrogates and values above U+10FFFF included).
[[nodiscard]] std::optional<std::u32string> decode(std::string_view bytes);

[[nodiscard]] inline bool is_valid(std::string_view bytes) { return decode(bytes).has_value(); }

void append(std::string& out, char32_t code_point);

}  // namespace orvan::http::utf8
