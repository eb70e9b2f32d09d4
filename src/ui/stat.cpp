/*
 * Builds a stat tile: a "stat" div with the label in a span and the caller's formatted value in a
 * strong element.
 */
#include "ui/stat.hpp"

#include "platform/reactive/elements.hpp"

namespace orvan::ui {

using namespace orvan::reactive;

Node Stat(std::string_view label, std::string value) {
    return el("div", {cls("stat")},
              {
                  el("span", {cls("stat-label")}, {text(label)}),
                  el("strong", {cls("stat-value")}, {text(value)}),
              });
}

}  // namespace orvan::ui
