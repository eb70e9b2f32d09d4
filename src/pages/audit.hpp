// The page of Route::Audit.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan_client::pages {

struct Audit {
    orvan::reactive::Node render() const;
};

}  // namespace orvan_client::pages
