// UTF-8 to code points and back, for the URL parser's host handling.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/text/utf8.hpp"

namespace orvan::http::utf8 {

// The code points of `bytes`, or nothing when the bytes are not well-formed
// UTF-8 (overlong forms, surrogates and values above U+10FFFF included).
[[nodiscard]] std::optional<std::u32string> decode(std::string_view bytes);

[[nodiscard]] inline bool is_valid(std::string_view bytes) { return text::is_valid_utf8(bytes); }

inline void append(std::string& out, char32_t code_point) { text::append_utf8(out, code_point); }

}  // namespace orvan::http::utf8
