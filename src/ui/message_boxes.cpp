#include "ui/message_boxes.hpp"

#include <string_view>

#include "platform/reactive/elements.hpp"

namespace orvan::ui {

using namespace orvan::reactive;

namespace {

// The sign is always added, even to a message that already starts with one.
Node message_box(std::string_view box_class, std::string_view sign, std::string message) {
    if (message.empty()) return empty();
    message.insert(0, sign);
    return el("div", {cls(box_class)}, {text(message)});
}

}  // namespace

Node ErrorBox(std::string message) { return message_box("error", "⚠ ", std::move(message)); }

Node OkBox(std::string message) { return message_box("okmsg", "✓ ", std::move(message)); }

}  // namespace orvan::ui
