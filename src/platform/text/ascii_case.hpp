// ASCII-only case folding, for names that are compared without regard to
// case (header names, schemes, hosts, tag names). Other bytes, UTF-8 ones
// included, pass through unchanged.
//
//   if (ascii_lower(name) == "content-length") ...
#pragma once

#include <string>
#include <string_view>

namespace orvan::text {

[[nodiscard]] constexpr char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

[[nodiscard]] inline std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

}  // namespace orvan::text
