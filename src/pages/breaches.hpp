// The page of Route::Breaches.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan::pages {

struct Breaches {
    orvan::reactive::Node render() const;
};

}  // namespace orvan::pages
