// The page of Route::KernelMetrics.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan::pages {

struct KernelMetrics {
    orvan::reactive::Node render() const;
};

}  // namespace orvan::pages
