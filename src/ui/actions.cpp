/*
 * Carries out an action's ending: the task reads the token once as it starts, and its outcome is
 * then written into the page's message cells and, on success, the reload counter.
 */
#include "ui/actions.hpp"

namespace orvan::ui {

std::string Actions::current_token(const AuthState& auth) {
    const auto& token = auth.token.peek();
    return token ? *token : std::string();
}

void Actions::end(const Outcome& outcome, const Messages& messages,
                  const std::optional<reactive::Signal<std::int32_t>>& reload, std::optional<std::int32_t> next) {
    if (outcome) {
        messages.ok.set(*outcome);
        messages.error.set(std::string());
        // Both must be present: next is computed at the click only when the page has a counter, so
        // without_reload actions never touch it.
        if (reload && next) reload->set(*next);
    } else {
        messages.error.set(outcome.error());
        messages.ok.set(std::string());
    }
}

}  // namespace orvan::ui
