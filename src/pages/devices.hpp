// The page of Route::Devices.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan::pages {

struct Devices {
    orvan::reactive::Node render() const;
};

}  // namespace orvan::pages
