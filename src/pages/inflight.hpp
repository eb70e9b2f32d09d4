// The page of Route::Inflight.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan::pages {

struct Inflight {
    orvan::reactive::Node render() const;
};

}  // namespace orvan::pages
