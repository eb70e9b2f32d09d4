// The page of Route::Orders.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan::pages {

struct Orders {
    orvan::reactive::Node render() const;
};

}  // namespace orvan::pages
