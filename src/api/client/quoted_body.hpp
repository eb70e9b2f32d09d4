// The part of a response body that a failure text quotes: the first
// kQuotedBodyBytes of it, so that one text node never holds a whole
// oversized answer.
//
//   fmt::format("HTTP {}：{}", status, quoted_body(text));
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvan::api {

inline constexpr std::size_t kQuotedBodyBytes = 64 * 1024;

// `text` (UTF-8) whole when it has at most kQuotedBodyBytes; otherwise its
// longest start of at most that many bytes that ends between two characters,
// followed by "…".
[[nodiscard]] std::string quoted_body(std::string_view text);

}  // namespace orvan::api
