// The page of Route::Dashboard.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan::pages {

struct Dashboard {
    orvan::reactive::Node render() const;
};

}  // namespace orvan::pages
