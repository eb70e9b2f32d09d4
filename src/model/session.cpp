#include "model/session.hpp"

#include <optional>
#include <string>

#include "api/token/token_file.hpp"
#include "model/route.hpp"

namespace orvan {

void logout(const AuthState& auth, const orvan::reactive::Navigator& navigator) {
    api::clear_token();
    auth.token.set(std::nullopt);
    auth.account.set(std::string());
    navigator.push(Route(Route::Login));
}

}  // namespace orvan
