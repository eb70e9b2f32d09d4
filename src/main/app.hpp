// The root component: the sign-in state for every page, the style sheet,
// and the router inside the element with id "main".
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan {

struct App {
    orvan::reactive::Node render() const;
};

}  // namespace orvan
