// The page of Route::Subscriptions.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan::pages {

struct Subscriptions {
    orvan::reactive::Node render() const;
};

}  // namespace orvan::pages
