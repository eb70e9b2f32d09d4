/*
 * Builds the gate page: one card sends a description and an outlet for a decision, and the
 * decision text comes back as the success message. No list is loaded, so ui::Actions is made
 * without a reload handle.
 */
#include "pages/pages.hpp"

#include <string>

#include <fmt/format.h>

#include "api/client/operations_kernel.hpp"
#include "api/records/kernel_records.hpp"
#include "api/records/request_bodies.hpp"
#include "model/auth_state.hpp"
#include "platform/reactive/reactive.hpp"
#include "ui/actions.hpp"
#include "ui/page_frame.hpp"
#include "ui/widgets.hpp"

namespace orvan::pages {

using namespace orvan::reactive;

namespace {

// For decision X and hint Y, the text reads 判定：X ｜ Y.
std::string decision_text(const api::GateView& view) { return fmt::format("判定：{} ｜ {}", view.decision, view.hint); }

Task<ui::Outcome> request_gate_decision(std::string token, std::string description, std::string outlet) {
    // target, delegated and pre_authorized stay absent: the body holds the two texts only.
    const api::GateRequest body{.description = std::move(description), .outlet = std::move(outlet)};
    // decision_text is passed by address and turns the GateView into the success text.
    co_return ui::outcome_of(co_await api::gate_check(std::move(token), body), &decision_text);
}

}  // namespace

Node Gate::render() const {
    const AuthState auth = use_context<AuthState>();
    auto description = use_state<std::string>(std::string());
    auto outlet = use_state<std::string>(std::string());
    const ui::Messages messages = ui::use_messages();
    const ui::Actions actions(auth, messages);

    // Both field texts are read when clicked, so each press sends what the fields hold at that
    // moment.
    const auto on_gate_click = [=] { actions.launch(request_gate_decision, description.peek(), outlet.peek()); };

    // The decision stands under the card it answers; the error box above it.
    return ui::PageFrame(auth, "闸门 / 判定",
                         {
                             ui::ErrorBox(messages.error.get()),
                             ui::Card("请求判定",
                                      {
                                          ui::BoundField("场景描述", description),
                                          ui::BoundField("出口", outlet),
                                          ui::Button("btn primary", "判定", on_gate_click),
                                      }),
                             ui::OkBox(messages.ok.get()),
                         });
}

}  // namespace orvan::pages
