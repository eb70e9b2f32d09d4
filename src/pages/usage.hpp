// The page of Route::Usage.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan::pages {

struct Usage {
    orvan::reactive::Node render() const;
};

}  // namespace orvan::pages
