#include "pages/pages.hpp"

#include <string>
#include <vector>

#include "api/client/operations_system.hpp"
#include "api/records/site_records.hpp"
#include "model/auth_state.hpp"
#include "platform/reactive/reactive.hpp"
#include "ui/page_frame.hpp"
#include "ui/table.hpp"
#include "ui/widgets.hpp"

namespace orvan::pages {

using namespace orvan::reactive;

namespace {

// The releases are public: no token goes with them.
Task<std::expected<std::vector<api::Release>, std::string>> load_releases() {
    co_return co_await api::release_list();
}

// Every release in the service's order, none marked current. The download
// is a plain link with the url as sent; following it is the UI layer's job.
Node release_rows(const std::vector<api::Release>& releases) {
    return ui::Table({"版本", "平台", "说明", "下载"}, releases, [](const api::Release& release) {
        return ui::Cells{
            text(release.version),
            text(release.platform),
            text(release.notes),
            el("a", {attr("href", release.url)}, {text("下载")}),
        };
    });
}

}  // namespace

Node Releases::render() const {
    const AuthState auth = use_context<AuthState>();
    auto releases = ui::use_loader("", [](const std::string&) { return load_releases(); });
    return ui::PageFrame(auth, "客户端分发", {ui::Card("可用发行版", ui::Loaded(releases, release_rows))});
}

}  // namespace orvan::pages
