// The base address of the relative links a component renders: a page can
// show a web site's links exactly as the site wrote them, and a click still
// leads to that site.
//
//   Node render() const {
//       auto overview = use_resource(...);
//       use_link_base(overview.data() ? overview.data()->origin : "");
//       return el("a", {attr("href", "/about")}, {text("关于")});   // a click opens <origin>/about
//   }
//
// A click that no listener handles on a link whose href has no scheme opens
// that href resolved against the link base of the component whose render
// built the link: its own, else the nearest one above it. With no base, or
// one that is not an http or https URL, nothing opens and the click is
// logged. An href with a scheme goes out as it is; the document always
// shows every href as given. Each render sets the base anew, so it can
// change once data has loaded. Router links are the console's own paths and
// take no base.
#pragma once

#include <string_view>

namespace orvan::reactive {

// A hook: call it at the top of render, at every render.
void use_link_base(std::string_view base);

}  // namespace orvan::reactive
