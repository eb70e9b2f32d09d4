/*
 * Builds the dashboard: one status fetch for the signed-in token, shown as a grid of tiles and a
 * muted line with three more counts. The page takes no reload handle and makes no Actions, as
 * nothing on it sends a request that changes the status.
 */
#include "pages/pages.hpp"

#include <fmt/format.h>

#include "api/client/operations_kernel.hpp"
#include "api/records/kernel_records.hpp"
#include "model/auth_state.hpp"
#include "platform/reactive/reactive.hpp"
#include "ui/page_frame.hpp"
#include "ui/widgets.hpp"

namespace orvan::pages {

using namespace orvan::reactive;

namespace {

Task<std::expected<api::StatusView, std::string>> load_kernel_status(std::string token) {
    co_return co_await api::kernel_status_get(std::move(token));
}

Node status_view(const api::StatusView& status) {
    // Counts print in plain decimal with no grouping, so 1200 shows as 1200.
    auto number = [](std::size_t n) { return fmt::format("{}", n); };
    // In the grid the backups pair prints second, then first, under the label restorable over
    // total, so a pair of (5, 3) shows as 3 / 5.
    return fragment({
        el("div", {cls("grid")},
           {
               ui::Stat("版本", status.version),
               ui::Stat("规格", status.spec_version),
               ui::Stat("追溯条数", number(status.audit)),
               ui::Stat("在途", number(status.inflight)),
               ui::Stat("法则", number(status.rules)),
               ui::Stat("用户模型", number(status.user_model)),
               ui::Stat("开放越界", number(status.breaches_open)),
               ui::Stat("备份(可恢复/总)", fmt::format("{} / {}", status.backups.second, status.backups.first)),
               ui::Stat("平台", status.platform),
           }),
        el("div", {cls("muted")},
           {
               text("已遗忘："),
               el("b", {}, {text(number(status.audit_forgotten))}),
               text(" · 拦截："),
               el("b", {}, {text(number(status.audit_blocked))}),
               text(" · 待我确认在途："),
               el("b", {}, {text(number(status.inflight_awaiting_me))}),
           }),
    });
}

}  // namespace

Node Dashboard::render() const {
    const AuthState auth = use_context<AuthState>();
    auto status = ui::use_loader(auth.token_text(), &load_kernel_status);
    // The tiles stand straight after the title, in no card.
    return ui::PageFrame(auth, "仪表盘", {ui::Loaded(status, status_view)});
}

}  // namespace orvan::pages
