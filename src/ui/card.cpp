/*
 * Builds a card as a div of class card: an h3 heading, then the body; a listed body becomes one
 * fragment.
 */
#include "ui/card.hpp"

#include "platform/reactive/elements.hpp"

namespace orvan::ui {

using namespace orvan::reactive;

Node Card(std::string_view title, Node children) {
    return el("div", {cls("card")}, {el("h3", {cls("card-title")}, {text(title)}), children});
}

Node Card(std::string_view title, std::initializer_list<Node> children) { return Card(title, fragment(children)); }

}  // namespace orvan::ui
