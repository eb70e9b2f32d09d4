// Percent-decoding, shared by the URL parser and the route parser.
//
//   percent_decode("a%2Fb%zz")   // "a/b%zz"
#pragma once

#include <string>
#include <string_view>

namespace orvan::text {

// Every "%" followed by two hexadecimal digits becomes that byte; everything
// else, a "%" without two digits after it included, is copied as it is. The
// result is bytes: it need not be valid UTF-8.
[[nodiscard]] std::string percent_decode(std::string_view text);

}  // namespace orvan::text
