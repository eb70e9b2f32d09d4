#include "pages/login.hpp"

#include <string>
#include <utility>

#include "api/client/operations_system.hpp"
#include "api/records/request_bodies.hpp"
#include "api/token/token_file.hpp"
#include "model/auth_state.hpp"
#include "model/route.hpp"
#include "platform/reactive/reactive.hpp"
#include "ui/widgets.hpp"

namespace orvan::pages {

using namespace orvan::reactive;

namespace {

// Works on the texts as they were at the click. The error text is left as it
// is until a new failure replaces it; busy is cleared last, whatever happened.
Task<void> submit_login(std::string email, std::string password, AuthState auth, Navigator navigator,
                        Signal<std::string> error, Signal<bool> busy) {
    busy.set(true);
    api::LoginRequest body{.email = std::move(email), .password = std::move(password)};
    auto answer = co_await api::auth_login(std::move(body));
    if (answer) {
        api::save_token(answer->token);
        auth.token.set(answer->token);
        auth.account.set(answer->tenant.email);
        navigator.push(Route(Route::Dashboard));
    } else {
        error.set(std::move(answer.error()));
    }
    busy.set(false);
}

}  // namespace

Node Login::render() const {
    const AuthState auth = use_context<AuthState>();
    const Navigator navigator = use_navigator();
    auto email = use_state<std::string>(std::string());
    auto password = use_state<std::string>(std::string());
    auto error = use_state<std::string>(std::string());
    auto busy = use_state<bool>(false);

    auto on_email_input = [email](const Event& event) { email.set(event.value()); };
    auto on_password_input = [password](const Event& event) { password.set(event.value()); };
    // No busy check here: the button is disabled while a sign-in runs.
    auto on_login_click = [auth, navigator, email, password, error, busy] {
        spawn(submit_login(email.peek(), password.peek(), auth, navigator, error, busy));
    };

    // No form and no key handler: only the button signs in, Enter does not.
    return el("div", {cls("center-box")},
              {
                  el("h2", {cls("h2")}, {text("登录")}),
                  ui::ErrorBox(error.get()),
                  ui::Field("邮箱", email.get(), on_email_input, "you@example.com"),
                  el("label", {}, {text("密码")}),
                  el("input", {cls("input"), attr("type", "password"), attr("value", password.get()),
                               on_input(on_password_input)}),
                  el("div", {cls("row"), attr("style", "margin-top:10px")},
                     {
                         el("button", {cls("btn primary"), on_click(on_login_click), disabled(busy.get())},
                            {text("登录")}),
                     }),
              });
}

}  // namespace orvan::pages
