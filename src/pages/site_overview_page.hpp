// The page of Route::SiteOverviewPage.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan::pages {

struct SiteOverviewPage {
    orvan::reactive::Node render() const;
};

}  // namespace orvan::pages
