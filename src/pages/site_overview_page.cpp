#include "pages/pages.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "api/client/operations_site.hpp"
#include "api/records/site_records.hpp"
#include "model/auth_state.hpp"
#include "platform/reactive/reactive.hpp"
#include "ui/page_frame.hpp"
#include "ui/widgets.hpp"

namespace orvan::pages {

using namespace orvan::reactive;

namespace {

// The overview is public: no token goes with it.
Task<std::expected<api::SiteOverview, std::string>> load_site_overview() {
    co_return co_await api::site_overview_get();
}

// Plain links in the service's order, whatever `order` or `external` say:
// a click is the UI layer's to follow, not the page's (a relative href
// against the origin, see render).
Node render_overview_nav_links(const std::vector<api::NavItem>& nav) {
    return el("ul", {}, map_nodes(nav, [](const api::NavItem& item) {
                  return el("li", {}, {el("a", {attr("href", item.href)}, {text(item.label)})});
              }));
}

Node overview_view(const api::SiteOverview& overview) {
    auto count = [](std::size_t n) { return fmt::format("{}", n); };
    return fragment({
        el("p", {cls("muted")}, {text("源站："), el("b", {}, {text(overview.origin)})}),
        el("div", {cls("grid")},
           {
               ui::Stat("页面", count(overview.pages.size())),
               ui::Stat("文章", count(overview.posts.size())),
               ui::Stat("发行版", count(overview.releases.size())),
           }),
        el("h3", {}, {text("导航")}),
        render_overview_nav_links(overview.nav),
    });
}

}  // namespace

Node SiteOverviewPage::render() const {
    const AuthState auth = use_context<AuthState>();
    auto overview = ui::use_loader("", [](const std::string&) { return load_site_overview(); });
    use_link_base(overview.data() != nullptr ? overview.data()->origin : "");
    return ui::PageFrame(auth, "官网概览", {ui::Card("站点信息", ui::Loaded(overview, overview_view))});
}

}  // namespace orvan::pages
