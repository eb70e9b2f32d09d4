// The page of Route::Plugins.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan::pages {

struct Plugins {
    orvan::reactive::Node render() const;
};

}  // namespace orvan::pages
