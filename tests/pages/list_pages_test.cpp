// What the frame guarantees on every list page, page by page: opened signed
// out, the list is still asked for, without a token, behind the notice;
// "加载中…" shows only before the first result; while the list loads again
// after an action the table stays, and a failed reload keeps the success text.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "pages/app_fixture.hpp"

namespace orvan::testing {
namespace {

using namespace std::chrono_literals;

struct ListPage {
    std::string route;         // the page's path
    std::string list;          // the loader's path
    std::string button;        // a button that changes the list
    std::string action;        // its method and path, "POST /api/…"
    std::string action_data;   // a success's data
    std::string empty = "[]";  // an empty list as the loader reads it
};

// Test names and failures show the page, not the struct's bytes.
void PrintTo(const ListPage& page, std::ostream* out) { *out << page.route; }

const ListPage kListPages[] = {
    {"/kernel/audit", "/api/kernel/audit", "追加", "POST /api/kernel/audit", R"("a-1")"},
    {"/kernel/inflight", "/api/kernel/inflight", "新建", "POST /api/kernel/inflight", R"("i-1")"},
    {"/kernel/consents", "/api/kernel/consents", "记录", "POST /api/kernel/consents", R"({"id":"c-1"})"},
    {"/kernel/breaches", "/api/kernel/breaches", "登记", "POST /api/kernel/breaches", R"({"id":"b-1"})"},
    {"/kernel/backups", "/api/kernel/backups", "立即备份", "POST /api/kernel/backups", R"({"id":"k-1"})"},
    {"/assets/providers", "/api/providers", "接入", "POST /api/providers", R"({"id":"p-1"})"},
    {"/assets/plugins", "/api/plugins", "授权", "POST /api/plugins//grant", "{}"},
    {"/assets/devices", "/api/devices", "登记", "POST /api/devices", R"({"id":"d-1"})", R"({"devices":[]})"},
    {"/saas/orders", "/api/orders", "下单", "POST /api/orders", R"({"id":"o-1"})"},
};

class ListPages : public AppTest, public ::testing::WithParamInterface<ListPage> {
protected:
    std::string method() const { return GetParam().action.substr(0, GetParam().action.find(' ')); }
    std::string action_path() const { return GetParam().action.substr(GetParam().action.find(' ') + 1); }
    bool shows_loading() const { return app->find(query().cls("muted").text("加载中…")).has_value(); }
    bool shows_table() const { return app->find(query().tag("table")).has_value(); }
    std::optional<std::string> ok_text() const {
        auto box = app->find(query().cls("okmsg"));
        return box ? std::optional(app->text(*box)) : std::nullopt;
    }
};

TEST_P(ListPages, SignedOutTheListIsAskedForWithoutATokenBehindTheNotice) {
    service.on("GET", GetParam().list, Answer::data(GetParam().empty));
    mount_at(GetParam().route, std::nullopt);
    EXPECT_TRUE(app->find(query().tag("h2").text("需要登录")));
    EXPECT_FALSE(app->find(query().tag("h1")));
    const auto loads = requests_to("GET", GetParam().list);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].header_count("Authorization"), 0u);
}

TEST_P(ListPages, LoadingOnlyFirstThenTheTableStaysAndAFailedReloadKeepsTheSuccess) {
    auto first = service.hold("GET", GetParam().list, Answer::data(GetParam().empty));
    mount_at(GetParam().route, "tok", false);
    EXPECT_TRUE(shows_loading());
    EXPECT_FALSE(shows_table());
    first->release();
    ASSERT_TRUE(app->settle());
    EXPECT_FALSE(shows_loading());
    ASSERT_TRUE(shows_table());
    EXPECT_EQ(requests_to("GET", GetParam().list).at(0).header("Authorization"), "Bearer tok");

    service.on(method(), action_path(), Answer::data(GetParam().action_data));
    auto reload = service.hold("GET", GetParam().list, Answer::envelope(5, "down"));
    ASSERT_TRUE(app->click(query().tag("button").text(GetParam().button)));
    ASSERT_TRUE(pump_until([&] { return reload->arrived() == 1; }));
    ASSERT_EQ(requests_to(method(), action_path()).size(), 1u);
    const std::optional<std::string> success = ok_text();
    ASSERT_TRUE(success);
    EXPECT_TRUE(shows_table());
    EXPECT_FALSE(shows_loading());

    reload->release();
    ASSERT_TRUE(app->settle());
    EXPECT_EQ(ok_text(), success);
    EXPECT_FALSE(shows_table());
    EXPECT_TRUE(app->find(query().cls("error").text("⚠ [5] down")));
    EXPECT_FALSE(shows_loading());
}

INSTANTIATE_TEST_SUITE_P(EveryListPage, ListPages, ::testing::ValuesIn(kListPages),
                         [](const ::testing::TestParamInfo<ListPage>& info) {
                             std::string name = info.param.route.substr(info.param.route.rfind('/') + 1);
                             name[0] = static_cast<char>(name[0] - 'a' + 'A');
                             return name;
                         });

}  // namespace
}  // namespace orvan::testing
