// The page of Route::HealthPage.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan::pages {

struct HealthPage {
    orvan::reactive::Node render() const;
};

}  // namespace orvan::pages
