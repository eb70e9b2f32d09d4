// The boxes that show a page's error and success texts. An empty text shows
// no box at all, so a page clears a box by emptying its text.
//
//   ui::ErrorBox(error.get())    // <div class="error">⚠ …</div>, or nothing
//   ui::OkBox(success.get())     // <div class="okmsg">✓ …</div>, or nothing
#pragma once

#include <string>

#include "platform/reactive/node.hpp"

namespace orvan::ui {

orvan::reactive::Node ErrorBox(std::string message);
orvan::reactive::Node OkBox(std::string message);

}  // namespace orvan::ui
