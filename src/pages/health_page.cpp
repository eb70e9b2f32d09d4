#include "pages/pages.hpp"

#include "platform/reactive/reactive.hpp"

namespace orvan::pages {

using namespace orvan::reactive;

// Shown without the layout, signed in or not. Its tiles arrive with the
// page's own work; until then, its title in its own wrapper.
Node HealthPage::render() const {
    return el("div", {cls("content"), attr("style", "padding:22px")}, {el("h1", {cls("h2")}, {text("系统健康")})});
}

}  // namespace orvan::pages
