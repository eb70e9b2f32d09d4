// HTML of a headless document, following the HTML fragment serialisation
// algorithm that browsers use for innerHTML and outerHTML:
//   - text: "&", "<", ">" and U+00A0 written as &amp; &lt; &gt; &nbsp;,
//     except inside style, script, xmp, iframe, noembed, noframes, plaintext
//     and noscript, whose text is written raw;
//   - attribute values in double quotes with "&", '"', "<", ">" and U+00A0 escaped
//     (as current engines serialise them);
//     attributes in the order they were first set;
//   - void elements (input, br, img, ...) without an end tag or content.
// Properties are not part of it, as in a browser.
#pragma once

#include <string>
#include <string_view>

#include "platform/reactive/patch.hpp"

namespace orvan::reactive {

class HeadlessDocument;

std::string serialize_inner_html(const HeadlessDocument& document, NodeId id);
std::string serialize_outer_html(const HeadlessDocument& document, NodeId id);

// The escaping rules on their own.
std::string escape_html_text(std::string_view text);
std::string escape_html_attribute(std::string_view value);
bool is_void_element(std::string_view tag);

}  // namespace orvan::reactive
