// A page's actions: what its buttons start, and how every action ends.
//
//   const ui::Actions actions(auth, messages, reload);      // a list page
//   ui::Button("btn primary", "追加", [=] { actions.launch(append_entry, kind.peek(), subject.peek()); })
//   ui::RowButton("btn sm danger", "撤销", actions, revoke_consent, id)
//
// An action is a coroutine `Task<Outcome>(std::string token, copies...)`: it
// builds its body from the copies, calls its API operation and makes the
// success text. The click copies the texts (or the row's key) and computes
// the next reload value; the task reads the token when it starts and ends
// the frame's way: on success `ok` := the text, `error` := "", and `reload`
// := the value computed at the click; on failure `error` := the text and
// `ok` := "", `reload` untouched. No button is ever disabled, and nothing
// typed is checked or trimmed. A task still waiting when the page is left is
// dropped, and its outcome is shown nowhere.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "model/auth_state.hpp"
#include "platform/reactive/reactive.hpp"
#include "ui/page_frame.hpp"

namespace orvan::ui {

// The success text, or the failure text.
using Outcome = std::expected<std::string, std::string>;

// An API answer's outcome: its failure text, or `success` (a text, or a
// function of the answer's value that makes the text).
template <class T, class Success>
Outcome outcome_of(const std::expected<T, std::string>& answer, Success&& success) {
    if (!answer) return std::unexpected(answer.error());
    if constexpr (std::is_convertible_v<Success, std::string_view>) {
        return std::string(std::string_view(success));
    } else if constexpr (std::is_void_v<T>) {
        return std::string(success());
    } else {
        return std::string(success(*answer));
    }
}

class Actions {
public:
    // A page without a reload counter.
    Actions(AuthState auth, Messages messages) : auth_(std::move(auth)), messages_(std::move(messages)) {}
    // A list page: a success stores the next reload value.
    Actions(AuthState auth, Messages messages, reactive::Signal<std::int32_t> reload)
        : auth_(std::move(auth)), messages_(std::move(messages)), reload_(std::move(reload)) {}

    // The same, but a success leaves `reload` alone.
    Actions without_reload() const {
        Actions copy = *this;
        copy.reload_.reset();
        return copy;
    }
    // The same, but the success text goes to `answer` instead of `ok` (and a
    // failure clears `answer`).
    Actions answering_in(reactive::Signal<std::string> answer) const {
        Actions copy = *this;
        copy.messages_.ok = std::move(answer);
        return copy;
    }

    // From a click: starts `action(token, copies...)` as a task of the page.
    template <class Action, class... Copies>
    void launch(Action action, Copies... copies) const {
        std::optional<std::int32_t> next;
        if (reload_) next = next_reload(reload_->peek());
        reactive::spawn([auth = auth_, messages = messages_, reload = reload_, next, action,
                         ... copies = std::move(copies)]() -> reactive::Task<void> {
            const Outcome outcome = co_await action(current_token(auth), copies...);
            end(outcome, messages, reload, next);
        });
    }

private:
    // The token text as the task starts: "" when signed out.
    static std::string current_token(const AuthState& auth);
    static void end(const Outcome& outcome, const Messages& messages,
                    const std::optional<reactive::Signal<std::int32_t>>& reload, std::optional<std::int32_t> next);

    AuthState auth_;
    Messages messages_;
    std::optional<reactive::Signal<std::int32_t>> reload_;
};

// A button that runs `click` (which copies what it needs and launches).
template <class Click>
reactive::Node Button(std::string_view classes, std::string_view label, Click click) {
    using namespace reactive;
    return el("button", {cls(classes), on_click(std::move(click))}, {text(label)});
}

// A row's button: its click launches `action` with the row's key.
template <class Action>
reactive::Node RowButton(std::string_view classes, std::string_view label, const Actions& actions, Action action,
                         std::string key) {
    return Button(classes, label, [actions, action, key = std::move(key)] { actions.launch(action, key); });
}

}  // namespace orvan::ui
