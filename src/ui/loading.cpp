/*
 * Renders the waiting placeholder: one muted div with the loading text.
 */
#include "ui/loading.hpp"

#include "platform/reactive/elements.hpp"

namespace orvan::ui {

using namespace orvan::reactive;

Node Loading() { return el("div", {cls("muted")}, {text("加载中…")}); }

}  // namespace orvan::ui
