/*
 * Builds a page's hooks and frame: the message cells and the reload counter come from use_state,
 * and PageFrame puts an h1 heading before the children inside Layout.
 */
#include "ui/page_frame.hpp"

#include <vector>

namespace orvan::ui {

using namespace orvan::reactive;

Messages use_messages() {
    // Two use_state hooks, error first, then ok; every render calls them in this same order.
    auto error = use_state<std::string>(std::string());
    auto ok = use_state<std::string>(std::string());
    return Messages{error, ok};
}

Signal<std::int32_t> use_reload() { return use_state<std::int32_t>(0); }

Node MessageBoxes(const Messages& messages) {
    return fragment({ErrorBox(messages.error.get()), OkBox(messages.ok.get())});
}

Node PageFrame(const AuthState& auth, std::string_view title, std::initializer_list<Node> children) {
    const Navigator navigator = use_navigator();
    std::vector<Node> content;
    content.reserve(children.size() + 1);
    content.push_back(el("h1", {cls("h2")}, {text(title)}));
    content.insert(content.end(), children.begin(), children.end());
    return Layout(auth, navigator, fragment(content));
}

Node BoundField(std::string_view label, const Signal<std::string>& cell, std::optional<std::string> placeholder) {
    // cell.get() makes the render follow the cell, so each stored keystroke comes back as the
    // input's value.
    return Field(label, cell.get(), store_into(cell), std::move(placeholder));
}

}  // namespace orvan::ui
