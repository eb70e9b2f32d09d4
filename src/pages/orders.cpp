/*
 * Lets a signed-in user order a plan by its ID, list their orders, and pay any of them. render
 * creates one reload handle, which the list loader watches and which is shared with an Actions
 * value along with the auth state and the message cells. The order button and each row's pay
 * button launch their task through that Actions value. Because each task takes the token first
 * while launch is given only the rest, Actions supplies the token. outcome_of turns each answer
 * into an Outcome whose success text comes from the lambda passed to it.
 */
#include "pages/pages.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "api/client/operations_business.hpp"
#include "api/records/account_records.hpp"
#include "api/records/request_bodies.hpp"
#include "model/auth_state.hpp"
#include "platform/reactive/reactive.hpp"
#include "ui/actions.hpp"
#include "ui/page_frame.hpp"
#include "ui/table.hpp"
#include "ui/widgets.hpp"

namespace orvan::pages {

using namespace orvan::reactive;

namespace {

// Returns the service's list or its error text unchanged; the loader calls it with the current
// token.
Task<std::expected<std::vector<api::Order>, std::string>> load_orders(std::string token) {
    co_return co_await api::order_list(std::move(token));
}

// Both success texts name the order of the answer, not the row or the form.
Task<ui::Outcome> place_order(std::string token, std::string plan_id) {
    // The plan ID is sent as typed, even when empty; only the service checks it.
    const api::PlanOrderRequest body{.plan_id = std::move(plan_id)};
    co_return ui::outcome_of(co_await api::order_create(std::move(token), body),
                             [](const api::Order& placed) { return "已下单 " + placed.id; });
}

Task<ui::Outcome> pay_order(std::string token, std::string id) {
    // The status shown is the one the service returns after paying, so an order o1 answered with
    // status paid reads "已支付 o1（paid）".
    co_return ui::outcome_of(co_await api::order_pay(std::move(token), std::move(id)), [](const api::Order& paid) {
        return fmt::format("已支付 {}（{}）", paid.id, paid.status);
    });
}

// Every row can be paid, whatever its status: the service decides.
Node render_order_rows(const std::vector<api::Order>& orders, const ui::Actions& actions) {
    // Four headers and four cells per row. Amounts are printed as integer cents, so 1990 stays
    // 1990 rather than 19.90.
    return ui::Table({"订单", "金额(分)", "状态", "操作"}, orders, [&](const api::Order& order) {
        return ui::Cells{
            text(order.id),
            text(fmt::format("{}", order.amount_cents)),
            text(order.status),
            ui::RowButton("btn", "支付", actions, pay_order, order.id),
        };
    });
}

}  // namespace

Node Orders::render() const {
    const AuthState auth = use_context<AuthState>();
    auto plan_id = use_state<std::string>(std::string());
    const ui::Messages messages = ui::use_messages();
    auto reload = ui::use_reload();
    // actions gets the same reload handle that this loader watches.
    auto orders = ui::use_list_loader(auth.token_text(), reload, &load_orders);
    const ui::Actions actions(auth, messages, reload);

    // plan_id.peek() runs inside the click handler, so the order sends the field's text as it is
    // at the click, not at render.
    return ui::PageFrame(auth, "订单",
                         {
                             ui::MessageBoxes(messages),
                             ui::Card("下单",
                                      {
                                          ui::BoundField("套餐ID", plan_id),
                                          ui::Button("btn primary", "下单",
                                                     [=] { actions.launch(place_order, plan_id.peek()); }),
                                      }),
                             ui::Card("订单列表", ui::Loaded(orders,
                                                             [&](const std::vector<api::Order>& list) {
                                                                 // Each loaded list is drawn with this page's
                                                                 // actions, so the row buttons report into the same
                                                                 // message boxes.
                                                                 return render_order_rows(list, actions);
                                                             })),
                         });
}

}  // namespace orvan::pages
