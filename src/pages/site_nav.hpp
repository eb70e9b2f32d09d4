// The page of Route::SiteNav.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan::pages {

struct SiteNav {
    orvan::reactive::Node render() const;
};

}  // namespace orvan::pages
