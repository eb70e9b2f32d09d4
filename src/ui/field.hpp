// A labelled text input bound to one of the caller's text cells: a label and
// an input, side by side with no wrapper. The caller's handler gets every
// input event and stores the text as typed; the cell's text comes back as
// `value` at the next render.
//
//   ui::Field("邮箱", email.get(), [email](const Event& e) { email.set(e.value()); }, "you@example.com")
//   ui::Field("主题", subject.get(), on_subject_input)     // placeholder present and empty
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/reactive/elements.hpp"
#include "platform/reactive/node.hpp"

namespace orvan::ui {

// The label is not bound to the input, and the input has no type, name or
// id: a plain single-line text input.
template <class InputHandler>
orvan::reactive::Node Field(std::string_view label, std::string value, InputHandler input_handler,
                            std::optional<std::string> placeholder = std::nullopt) {
    using namespace orvan::reactive;
    return fragment({
        el("label", {}, {text(label)}),
        el("input", {cls("input"), attr("value", value), attr("placeholder", placeholder.value_or(std::string())),
                     on_input(std::move(input_handler))}),
    });
}

}  // namespace orvan::ui
