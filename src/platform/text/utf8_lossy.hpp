// Decodes bytes as UTF-8 text, replacing every malformed sequence with U+FFFD.
//
// Follows the "maximal subpart" practice: a truncated or invalid sequence
// becomes one U+FFFD for its longest valid prefix, and decoding resumes at the
// byte that broke it.
//
//   std::string text = decode_utf8_lossy(std::move(body));
#pragma once

#include <string>

namespace orvan::text {

// Returns the bytes unchanged (moved, not copied) when they are valid UTF-8.
[[nodiscard]] std::string decode_utf8_lossy(std::string bytes);

}  // namespace orvan::text
