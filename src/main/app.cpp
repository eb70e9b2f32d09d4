/*
 * Builds the root component. It creates two state cells, the token and the account, and shares
 * them with every page as an AuthState context. It then renders the style sheet and the router
 * inside the element with id main.
 */
#include "main/app.hpp"

#include <optional>
#include <string>

#include "api/token/token_file.hpp"
#include "main/app_style.hpp"
#include "model/auth_state.hpp"
#include "model/route.hpp"
#include "platform/reactive/reactive.hpp"

namespace orvan {

using namespace orvan::reactive;

Node App::render() const {
    // The token file is read once, on the first render.
    auto token = use_state<std::optional<std::string>>([] { return api::load_token(); });
    auto account = use_state<std::string>(std::string());
    provide_context<AuthState>([&] { return AuthState{token, account}; });
    return fragment({
        el("style", {}, {text(APP_STYLE)}),
        el("div", {attr("id", "main")}, {component<Router<Route>>()}),
    });
}

}  // namespace orvan
