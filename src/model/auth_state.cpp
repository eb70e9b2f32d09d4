/*
 * Reads the shared token cell as plain text, which is empty when signed out.
 */
#include "model/auth_state.hpp"

namespace orvan {

std::string AuthState::token_text() const {
    const auto& current = token.get();
    return current ? *current : std::string();
}

}  // namespace orvan
