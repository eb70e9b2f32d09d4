// The page of Route::Releases.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan::pages {

struct Releases {
    orvan::reactive::Node render() const;
};

}  // namespace orvan::pages
