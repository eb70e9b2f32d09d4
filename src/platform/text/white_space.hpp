// Unicode White_Space, for text the console reads from outside and compares
// without its surrounding blanks (the saved token).
//
//   if (is_valid_utf8(bytes)) token = trim_white_space(bytes);
#pragma once

#include <string_view>

namespace orvan::text {

// `text` without White_Space characters at either end; `text` must be valid UTF-8.
[[nodiscard]] std::string_view trim_white_space(std::string_view text);

}  // namespace orvan::text
