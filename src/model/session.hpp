// Sign-out: forgets the saved token and the sign-in state, then shows the
// sign-in page. The service is not told (it has no sign-out endpoint).
#pragma once

#include "model/auth_state.hpp"
#include "platform/reactive/router.hpp"

namespace orvan {

// Removes the token file (a failure, a missing file included, is ignored),
// clears the token and the account, and navigates to Route::Login.
void logout(const AuthState& auth, const orvan::reactive::Navigator& navigator);

}  // namespace orvan
