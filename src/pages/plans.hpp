// The page of Route::Plans.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan_client::pages {

struct Plans {
    orvan::reactive::Node render() const;
};

}  // namespace orvan_client::pages
