#include "pages/pages.hpp"

#include <fmt/format.h>

#include <string>

#include "api/client/operations_system.hpp"
#include "api/records/site_records.hpp"
#include "platform/reactive/reactive.hpp"
#include "ui/page_frame.hpp"
#include "ui/page_values.hpp"
#include "ui/widgets.hpp"

namespace orvan::pages {

using namespace orvan::reactive;

namespace {

// Health is public: no token goes with it.
Task<std::expected<api::Health, std::string>> load_health() { co_return co_await api::health_get(); }

// The service's own words for its two flags; the backup pair shows the
// restorable count first, as the dashboard does.
Node health_view(const api::Health& health) {
    return el("div", {cls("grid")},
              {
                  ui::Stat("状态", health.ok ? "正常" : "异常"),
                  ui::Stat("数据库", health.db ? "已连接" : "断开"),
                  ui::Stat("迁移数", fmt::format("{}", health.migrations)),
                  ui::Stat("运行时长(ms)", fmt::format("{}", health.uptime_ms)),
                  ui::Stat("备份(可恢复/总)", fmt::format("{} / {}", health.backups.second, health.backups.first)),
                  ui::Stat("上次备份已验证", std::string(ui::yes_no(health.last_backup_verified))),
              });
}

}  // namespace

// Outside the layout: the same page signed in or not, with no sign-in
// notice and no navigation, so it takes nothing from AuthState.
Node HealthPage::render() const {
    auto health = ui::use_loader("", [](const std::string&) { return load_health(); });
    return el("div", {cls("content"), attr("style", "padding:22px")},
              {el("h1", {cls("h2")}, {text("系统健康")}), ui::Loaded(health, health_view)});
}

}  // namespace orvan::pages
