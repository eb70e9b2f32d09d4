// A check box with its text beside it, both inside one label, bound to one
// of the caller's flags. The handler gets every input event, whose value is
// "true" when the box has just been set and "false" when just cleared; the
// flag comes back as `on` at the next render.
//
//   ui::CheckBox("发布", published.get(), [published](const Event& e) { published.set(e.value() != "false"); })
#pragma once

#include <string_view>
#include <utility>

#include "platform/reactive/elements.hpp"
#include "platform/reactive/node.hpp"

namespace orvan::ui {

// A click anywhere on the label toggles the box.
template <class InputHandler>
orvan::reactive::Node CheckBox(std::string_view label, bool on, InputHandler input_handler) {
    using namespace orvan::reactive;
    return el("label", {cls("row"), attr("style", "gap:6px")}, {
        el("input", {attr("type", "checkbox"), checked(on), on_input(std::move(input_handler))}),
        el("span", {}, {text(label)}),
    });
}

}  // namespace orvan::ui
