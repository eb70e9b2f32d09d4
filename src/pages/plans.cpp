/*
 * Lists the plans as a read-only table in one card. render hands the token and load_plans to the
 * loader, and render_plan_rows draws one row per plan. No row has a button, and the page has no
 * reload handle.
 */
#include "pages/pages.hpp"

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

#include "api/client/operations_business.hpp"
#include "api/records/account_records.hpp"
#include "model/auth_state.hpp"
#include "platform/reactive/reactive.hpp"
#include "ui/page_frame.hpp"
#include "ui/table.hpp"
#include "ui/widgets.hpp"

namespace orvan::pages {

using namespace orvan::reactive;

namespace {

// Returns the service's list or its error text unchanged.
Task<std::expected<std::vector<api::Plan>, std::string>> load_plans(std::string token) {
    co_return co_await api::plan_list(std::move(token));
}

// The permission columns are ticks, not the "是"/"否" of the other pages.
constexpr std::string_view tick(bool allowed) { return allowed ? "✓" : "✗"; }

// Every plan is listed, enabled or not, in the service's order.
Node render_plan_rows(const std::vector<api::Plan>& plans) {
    // Price, period and device limit are printed as plain integers. The two permission columns go
    // through tick, so a plan that allows providers but not plugins reads ✓ then ✗.
    return ui::Table({"名称", "价格(分)", "周期(天)", "设备", "模型", "插件"}, plans, [](const api::Plan& plan) {
        return ui::Cells{
            text(plan.name),
            text(fmt::format("{}", plan.price_cents)),
            text(fmt::format("{}", plan.period_days)),
            text(fmt::format("{}", plan.max_devices)),
            text(tick(plan.allow_providers)),
            text(tick(plan.allow_plugins)),
        };
    });
}

}  // namespace

Node Plans::render() const {
    const AuthState auth = use_context<AuthState>();
    auto plans = ui::use_loader(auth.token_text(), &load_plans);
    return ui::PageFrame(auth, "套餐", {ui::Card("可选套餐", ui::Loaded(plans, render_plan_rows))});
}

}  // namespace orvan::pages
