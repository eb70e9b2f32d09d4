// Encoding of an id, a slug or a query value so that it stays one path
// segment (or one query value): every byte but ASCII letters, digits and
// "-", ".", "_", "~" becomes "%XX" with upper-case hex digits.
//
//   percent_encode("a b/c");        // "a%20b%2Fc"
//   percent_encode("审计");          // "%E5%AE%A1%E8%AE%A1"
//   path_segment("..");             // none: URL parsing would resolve it away
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvan::api {

[[nodiscard]] std::string percent_encode(std::string_view text);

// percent_encode(text) for use as one path segment; none for "." and "..",
// which the kept characters leave unchanged and which URL parsing resolves
// as dot segments, so that the request would address another resource.
[[nodiscard]] std::optional<std::string> path_segment(std::string_view text);

}  // namespace orvan::api
