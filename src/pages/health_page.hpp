// The page of Route::HealthPage.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan_client::pages {

struct HealthPage {
    orvan::reactive::Node render() const;
};

}  // namespace orvan_client::pages
