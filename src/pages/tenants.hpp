// The page of Route::Tenants.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan_client::pages {

struct Tenants {
    orvan::reactive::Node render() const;
};

}  // namespace orvan_client::pages
