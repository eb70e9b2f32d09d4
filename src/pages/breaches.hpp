// The page of Route::Breaches.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan_client::pages {

struct Breaches {
    orvan::reactive::Node render() const;
};

}  // namespace orvan_client::pages
