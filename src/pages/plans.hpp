// The page of Route::Plans.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan::pages {

struct Plans {
    orvan::reactive::Node render() const;
};

}  // namespace orvan::pages
