#include "pages/pages.hpp"

#include <string>
#include <utility>

#include "api/client/operations_system.hpp"
#include "api/records/request_bodies.hpp"
#include "model/auth_state.hpp"
#include "model/session.hpp"
#include "platform/reactive/reactive.hpp"
#include "ui/page_frame.hpp"

namespace orvan::pages {

using namespace orvan::reactive;

namespace {

// Where a sign-in reports: the shell's state and the page's own two cells.
struct SignIn {
    AuthState auth;
    Navigator navigator;
    Signal<std::string> error;
    Signal<bool> busy;
};

// Works on the texts as they were at the click. The error text is left as it
// is until a new failure replaces it; busy is cleared last, whatever happened.
Task<void> submit_login(std::string email, std::string password, SignIn page) {
    page.busy.set(true);
    api::LoginRequest body{.email = std::move(email), .password = std::move(password)};
    auto answer = co_await api::auth_login(std::move(body));
    if (answer) {
        complete_sign_in(page.auth, page.navigator, *answer);
    } else {
        page.error.set(std::move(answer.error()));
    }
    page.busy.set(false);
}

}  // namespace

Node Login::render() const {
    const AuthState auth = use_context<AuthState>();
    const Navigator navigator = use_navigator();
    auto email = use_state("");
    auto password = use_state("");
    auto error = use_state("");
    auto busy = use_state(false);
    const SignIn page{auth, navigator, error, busy};

    // No form and no key handler: only the button signs in, Enter does not.
    // No busy check in the click: the button is disabled while a sign-in runs.
    return el("div", {cls("center-box")},
              {
                  el("h2", {cls("h2")}, {text("登录")}),
                  ui::ErrorBox(error.get()),
                  ui::BoundField("邮箱", email, "you@example.com"),
                  ui::PasswordField("密码", password.get(), ui::store_into(password)),
                  el("div", {cls("row"), attr("style", "margin-top:10px")},
                     {
                         el("button",
                            {cls("btn primary"),
                             on_click([=] { spawn(submit_login(email.peek(), password.peek(), page)); }),
                             disabled(busy.get())},
                            {text("登录")}),
                     }),
              });
}

}  // namespace orvan::pages
