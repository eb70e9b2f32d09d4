// The page of Route::SitePosts.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan::pages {

struct SitePosts {
    orvan::reactive::Node render() const;
};

}  // namespace orvan::pages
