// Host names to their ASCII form ("bücher.de" -> "xn--bcher-kva.de").
//
// A simple stand-in for the full internationalised-domain mapping: ASCII is
// lower-cased; Latin, Greek, Cyrillic, Armenian and Georgian capitals are
// folded to small letters, full-width forms to ASCII and the ideographic
// full stops to "."; invisible format characters are dropped; controls,
// spaces, joiners, direction marks, private-use and non-characters are
// refused. Other characters pass unchanged (no Unicode normalisation), and
// each label holding non-ASCII becomes "xn--" and its Punycode. An "xn--"
// label given in ASCII must decode to a label this mapping leaves unchanged.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvan::http {

// `domain` is UTF-8 (already percent-decoded). Nothing when it cannot be
// converted: malformed UTF-8, a refused character, a bad "xn--" label, or an
// empty result.
[[nodiscard]] std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace orvan::http
