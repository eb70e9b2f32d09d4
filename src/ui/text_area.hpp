// A multi-line text input bound to one of the caller's text cells, six rows
// high, with no label and no placeholder. The handler gets every input
// event; the cell's text comes back as `value` at the next render.
//
//   ui::TextArea(content.get(), [content](const Event& e) { content.set(e.value()); })
#pragma once

#include <string>
#include <utility>

#include "platform/reactive/elements.hpp"
#include "platform/reactive/node.hpp"

namespace orvan::ui {

// The text goes in as the element's value (written at every render), not as
// its content: content would only seed the box until the user first edits it.
template <class InputHandler>
orvan::reactive::Node TextArea(std::string value, InputHandler input_handler) {
    using namespace orvan::reactive;
    return el("textarea", {cls("input"), attr("rows", "6"), attr("value", value), on_input(std::move(input_handler))});
}

}  // namespace orvan::ui
