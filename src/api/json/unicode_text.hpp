// UTF-8 checks for the configuration the console reads from outside: the
// base URL variable and the saved token.
//
//   if (is_valid_utf8(bytes)) token = trim_white_space(bytes);
#pragma once

#include <string_view>

namespace orvan::api {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
[[nodiscard]] bool is_valid_utf8(std::string_view bytes);

// Whether the code point has the Unicode White_Space property.
[[nodiscard]] bool is_white_space(char32_t code_point);

// `text` without White_Space characters at either end; `text` must be valid UTF-8.
[[nodiscard]] std::string_view trim_white_space(std::string_view text);

}  // namespace orvan::api
