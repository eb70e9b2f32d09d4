// A labelled masked input bound to one of the caller's text cells: a label
// and an input of type "password", side by side with no wrapper, as Field
// does for plain text. The handler gets every input event; the cell's text
// comes back as `value` at the next render.
//
//   ui::PasswordField("密码", password.get(), [password](const Event& e) { password.set(e.value()); })
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/reactive/elements.hpp"
#include "platform/reactive/node.hpp"

namespace orvan::ui {

// The label is not bound to the input; the input has no placeholder, name
// or id.
template <class InputHandler>
orvan::reactive::Node PasswordField(std::string_view label, std::string value, InputHandler input_handler) {
    using namespace orvan::reactive;
    return fragment({
        el("label", {}, {text(label)}),
        el("input", {cls("input"), attr("type", "password"), attr("value", value), on_input(std::move(input_handler))}),
    });
}

}  // namespace orvan::ui
