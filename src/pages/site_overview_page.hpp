// The page of Route::SiteOverviewPage.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan_client::pages {

struct SiteOverviewPage {
    orvan::reactive::Node render() const;
};

}  // namespace orvan_client::pages
