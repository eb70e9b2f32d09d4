/*
 * Carries out the two session moves the header declares, each in the same order: the token file
 * first, then the token and account values of AuthState, and the route push last.
 */
#include "model/session.hpp"

#include <optional>
#include <string>

#include "api/token/token_file.hpp"
#include "model/route.hpp"

namespace orvan {

void complete_sign_in(const AuthState& auth, const orvan::reactive::Navigator& navigator,
                      const api::TokenView& answer) {
    api::save_token(answer.token);
    auth.token.set(answer.token);
    auth.account.set(answer.tenant.email);
    navigator.push(Route(Route::Dashboard));
}

void logout(const AuthState& auth, const orvan::reactive::Navigator& navigator) {
    api::clear_token();
    auth.token.set(std::nullopt);
    auth.account.set(std::string());
    navigator.push(Route(Route::Login));
}

}  // namespace orvan
