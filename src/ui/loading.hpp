// What a page shows while its data is on its way.
#pragma once

#include "platform/reactive/node.hpp"

namespace orvan::ui {

orvan::reactive::Node Loading();

}  // namespace orvan::ui
