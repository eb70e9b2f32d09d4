/*
 * Builds the halt page: one card holds a scope field, a reason field and two buttons, one that
 * halts the given scope and one that resumes. Both requests go through a ui::Actions made without
 * a reload handle, as the page loads nothing. Their outcomes show in the message boxes.
 */
#include "pages/pages.hpp"

#include <string>

#include "api/client/operations_kernel.hpp"
#include "api/records/request_bodies.hpp"
#include "model/auth_state.hpp"
#include "platform/reactive/reactive.hpp"
#include "ui/actions.hpp"
#include "ui/page_frame.hpp"
#include "ui/widgets.hpp"

namespace orvan::pages {

using namespace orvan::reactive;

namespace {

Task<ui::Outcome> halt_scope(std::string token, std::string scope, std::string reason) {
    // The reason goes out even when empty; the value never does.
    const api::HaltRequest body{.scope = std::move(scope), .reason = std::move(reason)};
    // A fixed success text, whatever the service answered.
    co_return ui::outcome_of(co_await api::kernel_halt(std::move(token), body), "已停止");
}

Task<ui::Outcome> resume_kernel(std::string token) {
    // Resume sends only the token; the scope and reason fields play no part in it.
    co_return ui::outcome_of(co_await api::kernel_resume(std::move(token)), "已恢复");
}

}  // namespace

Node Halt::render() const {
    const AuthState auth = use_context<AuthState>();
    // The scope field starts as "kernel", the same text as its placeholder.
    auto scope = use_state<std::string>(std::string("kernel"));
    auto reason = use_state<std::string>(std::string());
    const ui::Messages messages = ui::use_messages();
    const ui::Actions actions(auth, messages);

    // The fields are read at click time, so a changed scope goes out with the next halt.
    const auto on_halt_click = [=] { actions.launch(halt_scope, scope.peek(), reason.peek()); };
    const auto on_resume_click = [=] { actions.launch(resume_kernel); };

    return ui::PageFrame(auth, "停止 / 恢复",
                         {
                             ui::MessageBoxes(messages),
                             ui::Card("停止",
                                      {
                                          ui::BoundField("范围", scope, "kernel"),
                                          ui::BoundField("原因", reason),
                                          el("div", {cls("row")},
                                             {
                                                 ui::Button("btn danger", "停止", on_halt_click),
                                                 ui::Button("btn primary", "恢复", on_resume_click),
                                             }),
                                      }),
                         });
}

}  // namespace orvan::pages
