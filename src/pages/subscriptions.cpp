/*
 * Shows the signed-in account's current subscription as four tiles and lets the user subscribe to
 * a plan by typing its id. The plan id lives in state, and the button launches subscribe_plan with
 * its value at click time through ui::Actions. On success, the message names the plan and the days
 * left from the answer.
 */
#include "pages/pages.hpp"

#include <fmt/format.h>

#include <string>

#include "api/client/operations_business.hpp"
#include "api/records/account_records.hpp"
#include "api/records/request_bodies.hpp"
#include "model/auth_state.hpp"
#include "platform/reactive/reactive.hpp"
#include "ui/actions.hpp"
#include "ui/page_frame.hpp"
#include "ui/widgets.hpp"

namespace orvan::pages {

using namespace orvan::reactive;

namespace {

Task<std::expected<api::SubscriptionView, std::string>> load_subscription(std::string token) {
    co_return co_await api::subscription_get(std::move(token));
}

// The plan and days named are those of the answer; the tiles keep the
// subscription loaded when the page opened.
Task<ui::Outcome> subscribe_plan(std::string token, std::string plan_id) {
    // Named before the co_await, as task.hpp asks for braced structs.
    const api::PlanOrderRequest body{.plan_id = std::move(plan_id)};
    // For an answer with plan_name Pro and days_left 30, the text is 已订阅 Pro（剩余 30 天）.
    co_return ui::outcome_of(co_await api::subscribe(std::move(token), body), [](const api::SubscriptionView& made) {
        return fmt::format("已订阅 {}（剩余 {} 天）", made.plan_name, made.days_left);
    });
}

Node subscription_view(const api::SubscriptionView& subscription) {
    // Days left and the device limit are numbers formatted as text; the status tile has only two
    // values.
    return el("div", {cls("grid")},
              {
                  ui::Stat("套餐", subscription.plan_name),
                  ui::Stat("状态", subscription.active ? "生效中" : "已失效"),
                  ui::Stat("剩余(天)", fmt::format("{}", subscription.days_left)),
                  ui::Stat("设备上限", fmt::format("{}", subscription.quota.max_devices)),
              });
}

}  // namespace

Node Subscriptions::render() const {
    const AuthState auth = use_context<AuthState>();
    // Starts empty; an empty id is sent as it stands.
    auto plan_id = use_state<std::string>(std::string());
    const ui::Messages messages = ui::use_messages();
    auto subscription = ui::use_loader(auth.token_text(), &load_subscription);
    const ui::Actions actions(auth, messages);

    return ui::PageFrame(auth, "我的订阅",
                         {
                             ui::MessageBoxes(messages),
                             ui::Card("当前订阅", ui::Loaded(subscription, subscription_view)),
                             ui::Card("订阅新套餐",
                                      {
                                          ui::BoundField("套餐ID", plan_id),
                                          ui::Button("btn primary", "订阅",
                                                     [=] { actions.launch(subscribe_plan, plan_id.peek()); }),
                                      }),
                         });
}

}  // namespace orvan::pages
