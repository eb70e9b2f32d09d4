// The host part of a URL: domains, IPv4 and IPv6 addresses, and the opaque
// hosts of non-special schemes, each turned into its serialised form.
//
//   parse_host("EXAMPLE.com", false)   -> "example.com"
//   parse_host("0x7f.1", false)        -> "127.0.0.1"
//   parse_host("[0:0::1]", false)      -> "[::1]"
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvan::http {

// `input` is the host text as it stands in the URL (still percent-encoded).
// `opaque` is true for schemes other than the special ones, whose hosts are
// kept as written apart from percent-encoding. Nothing when the host is invalid.
[[nodiscard]] std::optional<std::string> parse_host(std::string_view input, bool opaque);

}  // namespace orvan::http
