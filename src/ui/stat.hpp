// A stat tile: one labelled value, already formatted by the caller.
//
//   el("div", {cls("grid")}, {ui::Stat("版本", status.version), ...})
#pragma once

#include <string>
#include <string_view>

#include "platform/reactive/node.hpp"

namespace orvan::ui {

orvan::reactive::Node Stat(std::string_view label, std::string value);

}  // namespace orvan::ui
