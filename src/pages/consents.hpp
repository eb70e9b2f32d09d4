// The page of Route::Consents.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan_client::pages {

struct Consents {
    orvan::reactive::Node render() const;
};

}  // namespace orvan_client::pages
