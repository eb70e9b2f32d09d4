// The console's frame around a page: the sidebar with the navigation and
// the top bar with the account and sign-out, or, while nobody is signed in,
// only a notice with a link to the sign-in page (the page is then not shown).
//
//   Node Audit::render() const {
//       const AuthState auth = use_context<AuthState>();
//       const Navigator navigator = use_navigator();
//       ...
//       return ui::Layout(auth, navigator, content);
//   }
//
// Layout reads the token (and, when signed in, the account) during the
// page's render, so the page renders again when either changes.
#pragma once

#include "model/auth_state.hpp"
#include "platform/reactive/node.hpp"
#include "platform/reactive/router.hpp"

namespace orvan::ui {

orvan::reactive::Node Layout(const AuthState& auth, const orvan::reactive::Navigator& navigator,
                             orvan::reactive::Node content);

}  // namespace orvan::ui
