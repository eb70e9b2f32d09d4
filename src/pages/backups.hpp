// The page of Route::Backups.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan::pages {

struct Backups {
    orvan::reactive::Node render() const;
};

}  // namespace orvan::pages
