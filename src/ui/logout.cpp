/*
 * Signs the user out: removes the stored token, empties both auth cells, then navigates to the
 * sign-in route.
 */
#include "ui/logout.hpp"

#include <optional>
#include <string>

#include "api/token_file.hpp"
#include "main/route.hpp"

namespace orvan::ui {

void logout(const AuthState& auth, const orvan::reactive::Navigator& navigator) {
    api::clear_token();
    auth.token.set(std::nullopt);
    auth.account.set(std::string());
    navigator.push(Route(Route::Login));
}

}  // namespace orvan::ui
