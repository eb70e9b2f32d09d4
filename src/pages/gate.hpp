// The page of Route::Gate.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan::pages {

struct Gate {
    orvan::reactive::Node render() const;
};

}  // namespace orvan::pages
