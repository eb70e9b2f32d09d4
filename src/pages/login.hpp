// The sign-in page: e-mail and password, sent to the service; on success
// the token is saved and the dashboard opened. Shown without the frame, and
// whether or not someone is signed in already.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan::pages {

struct Login {
    orvan::reactive::Node render() const;
};

}  // namespace orvan::pages
