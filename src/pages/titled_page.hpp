// A page that so far shows only its title inside the layout.
#pragma once

#include <string_view>

#include "platform/reactive/node.hpp"

namespace orvan::pages {

orvan::reactive::Node titled_page(std::string_view title);

}  // namespace orvan::pages
