// A card: one framed section of a page, with its heading above the body.
//
//   ui::Card("新增条目", fragment({ui::Field(...), el("button", ...)}))
#pragma once

#include <initializer_list>
#include <string_view>

#include "platform/reactive/node.hpp"

namespace orvan::ui {

orvan::reactive::Node Card(std::string_view title, orvan::reactive::Node children);
// The same with the body's nodes listed: ui::Card("新增", {ui::BoundField(...), ui::Button(...)})
orvan::reactive::Node Card(std::string_view title, std::initializer_list<orvan::reactive::Node> children);

}  // namespace orvan::ui
