// The standard reason phrase of an HTTP status code, as the console writes
// it into its "HTTP {}：{}" texts.
//
//   status_with_reason(404);   // "404 Not Found"
//   status_with_reason(430);   // "430 <unknown status code>"
#pragma once

#include <string>
#include <string_view>

namespace orvan::api {

// The registered phrase; empty for a code that has none.
[[nodiscard]] std::string_view reason_phrase(int status);

// The code in decimal, a blank, and its phrase or "<unknown status code>".
[[nodiscard]] std::string status_with_reason(int status);

}  // namespace orvan::api
