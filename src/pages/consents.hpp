// The page of Route::Consents.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan::pages {

struct Consents {
    orvan::reactive::Node render() const;
};

}  // namespace orvan::pages
