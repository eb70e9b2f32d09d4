/*
 * Shows the signed-in tenant's usage: four tiles for tenant, plan, state and devices, then a table
 * of counts per metric, loaded once with the token text.
 */
#include "pages/pages.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <string>
#include <utility>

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

Task<std::expected<api::UsageView, std::string>> load_usage(std::string token) {
    co_return co_await api::usage_get(std::move(token));
}

// The tiles, then one row per metric in the map's (ascending key) order.
Node usage_view(const api::UsageView& usage) {
    // A fragment, so the tiles and the table sit in the card without a wrapper element.
    return fragment({
        el("div", {cls("grid")},
           {
               ui::Stat("租户", usage.tenant),
               ui::Stat("套餐", usage.plan),
               ui::Stat("状态", usage.active ? "生效" : "失效"),
               ui::Stat("设备", fmt::format("{}/{}", usage.devices.first, usage.devices.second)),
           }),
        ui::Table({"指标", "次数"}, usage.counts,
                  [](const std::pair<const std::string, std::size_t>& count) {
                      // A metric counted 12 times shows 12 as text; likewise, devices {3, 5} in
                      // the tile above reads 3/5.
                      return ui::Cells{text(count.first), text(fmt::format("{}", count.second))};
                  }),
    });
}

}  // namespace

Node Usage::render() const {
    const AuthState auth = use_context<AuthState>();
    auto usage = ui::use_loader(auth.token_text(), &load_usage);
    return ui::PageFrame(auth, "用量", {ui::Card("用量概览", ui::Loaded(usage, usage_view))});
}

}  // namespace orvan::pages
