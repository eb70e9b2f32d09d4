// Writes text as a JSON string literal, exactly: the parsed literal holds the
// same characters as the text.
//
//   std::string out;
//   append_json_string(out, "a \"b\" <c>");   // out == "\"a \\\"b\\\" <c>\""
//
// The output is also a valid JavaScript string literal (U+2028 and U+2029 are
// escaped), so it can go straight into a script.
#pragma once

#include <string>
#include <string_view>

namespace orvan::webview {

// Appends the quoted literal for `text` (UTF-8) to `out`. A malformed UTF-8
// sequence becomes U+FFFD, one per maximal subpart, so a bad text cannot break
// the script it is part of.
void append_json_string(std::string& out, std::string_view text);

[[nodiscard]] std::string json_string(std::string_view text);

}  // namespace orvan::webview
