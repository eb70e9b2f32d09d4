/*
 * Implements pushing onto a router's history and the router's context hooks.
 */
#include "platform/reactive/router.hpp"

namespace orvan::reactive {

void Navigator::push_path(std::string path) const {
    history_.update([&](History& history) {
        // Drops entries after the current one: with three entries at index 0, one remains, then
        // the push makes two.
        history.entries.resize(history.current + 1);
        history.entries.push_back(std::move(path));
        history.current = history.entries.size() - 1;
    });
}

RouterContext detail::new_router_context() { return RouterContext{Signal<History>(History{})}; }

Navigator use_navigator() { return Navigator(use_context<RouterContext>().history); }

}  // namespace orvan::reactive
