// The page of Route::Dashboard.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan_client::pages {

struct Dashboard {
    orvan::reactive::Node render() const;
};

}  // namespace orvan_client::pages
