// The sign-in state every page shares: the token (none means signed out)
// and the signed-in account's e-mail address. Both are cells of App; copying
// AuthState copies the handles, not the texts.
#pragma once

#include <optional>
#include <string>

#include "platform/reactive/signal.hpp"

namespace orvan {

struct AuthState {
    orvan::reactive::Signal<std::optional<std::string>> token;
    orvan::reactive::Signal<std::string> account;

    // The token text for an API call: "" when signed out.
    std::string token_text() const;
};

}  // namespace orvan
