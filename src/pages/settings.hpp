// The page of Route::Settings.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan::pages {

struct Settings {
    orvan::reactive::Node render() const;
};

}  // namespace orvan::pages
