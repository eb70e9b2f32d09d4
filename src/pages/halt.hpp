// The page of Route::Halt.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan::pages {

struct Halt {
    orvan::reactive::Node render() const;
};

}  // namespace orvan::pages
