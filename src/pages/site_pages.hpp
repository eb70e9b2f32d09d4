// The page of Route::SitePages.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan::pages {

struct SitePages {
    orvan::reactive::Node render() const;
};

}  // namespace orvan::pages
