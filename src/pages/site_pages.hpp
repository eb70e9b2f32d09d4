// The page of Route::SitePages.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan_client::pages {

struct SitePages {
    orvan::reactive::Node render() const;
};

}  // namespace orvan_client::pages
