// The page of Route::Audit.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan::pages {

struct Audit {
    orvan::reactive::Node render() const;
};

}  // namespace orvan::pages
