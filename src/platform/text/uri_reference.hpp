// Resolving a URI reference against a base (RFC 3986, section 5.2): how a
// relative link of a web page becomes the address that it leads to.
//
//   resolve_reference("https://site.example/a/b", "../c?q")  // "https://site.example/c?q"
//   resolve_reference("https://site.example", "/about")      // "https://site.example/about"
//   resolve_reference("", "mailto:ops@example.org")          // unchanged: it has a scheme
//   resolve_reference("ftp://files.example/", "/about")      // nothing: no web base
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvan::text {

// A reference with a scheme is its own target and comes back unchanged,
// whatever the base. Any other reference needs a base that is an http or
// https URL with an authority (scheme compared case-insensitively; the
// base's fragment is dropped); with another base it gives nothing. Parts are
// split as the RFC's appendix B does and are neither checked nor normalised
// beyond the removal of dot segments.
[[nodiscard]] std::optional<std::string> resolve_reference(std::string_view base, std::string_view reference);

}  // namespace orvan::text
