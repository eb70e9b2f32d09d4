// Signing in and out: the token file, the sign-in state and the route move
// together, in one fixed order, so no render sees half of either.
//
//   if (answer) complete_sign_in(auth, navigator, *answer);  // after auth_login
//   logout(auth, navigator);                                 // the sign-out button
//
// The service is not told of a sign-out (it has no sign-out endpoint).
#pragma once

#include "api/records/account_records.hpp"
#include "model/auth_state.hpp"
#include "platform/reactive/router.hpp"

namespace orvan {

// Saves the answer's token to the token file (a failure to write is not
// reported: the sign-in holds until the window closes), sets the token and
// the account (the tenant's e-mail as the service returned it), and
// navigates to Route::Dashboard.
void complete_sign_in(const AuthState& auth, const orvan::reactive::Navigator& navigator,
                      const api::TokenView& answer);

// Removes the token file (a failure, a missing file included, is ignored),
// clears the token and the account, and navigates to Route::Login.
void logout(const AuthState& auth, const orvan::reactive::Navigator& navigator);

}  // namespace orvan
