/*
 * Builds a placeholder page: an h1 of the title inside the layout, which gets the auth state and
 * navigator from context.
 */
#include "pages/titled_page.hpp"

#include "model/auth_state.hpp"
#include "platform/reactive/reactive.hpp"
#include "ui/layout.hpp"

namespace orvan::pages {

using namespace orvan::reactive;

Node titled_page(std::string_view title) {
    const AuthState auth = use_context<AuthState>();
    const Navigator navigator = use_navigator();
    return ui::Layout(auth, navigator, el("h1", {cls("h2")}, {text(title)}));
}

}  // namespace orvan::pages
