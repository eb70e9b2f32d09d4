// The page of Route::Tenants.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan::pages {

struct Tenants {
    orvan::reactive::Node render() const;
};

}  // namespace orvan::pages
