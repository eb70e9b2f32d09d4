// The page of Route::SitePosts.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan_client::pages {

struct SitePosts {
    orvan::reactive::Node render() const;
};

}  // namespace orvan_client::pages
