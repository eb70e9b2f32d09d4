// The page of Route::Providers.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan::pages {

struct Providers {
    orvan::reactive::Node render() const;
};

}  // namespace orvan::pages
