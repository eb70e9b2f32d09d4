// The frame and the signed-out notice around a page, and sign-out, on a
// root of the test's own: it holds the sign-in cells and a navigation
// history like App and the router do, and shows the history's current path,
// while the page stays mounted whatever the route.
#include "ui/layout.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "api/token/token_file.hpp"
#include "model/auth_state.hpp"
#include "model/route.hpp"
#include "platform/reactive/reactive.hpp"
#include "platform/reactive_testing/test_driver.hpp"
#include "support/temp_home.hpp"

namespace orvan::ui {
namespace {

using namespace orvan::reactive;

// Wraps a fixed body, a heading and an error line, in Layout, so a test can tell whether Layout
// showed that body or the sign-in notice.
struct FramedPage {
    Node render() const {
        const AuthState auth = use_context<AuthState>();
        const Navigator navigator = use_navigator();
        return Layout(auth, navigator,
                      fragment({el("h1", {cls("h2")}, {text("页面")}), el("div", {cls("error")}, {text("⚠ 页面错误")})}));
    }
};

// The cells and the history, for the test to look at and change.
struct Shell {
    // Set from provide_context on each render of the root, and the test changes the token and
    // account through it as a sign-in made elsewhere would.
    std::optional<AuthState> auth;
    // The router's history, kept so navigate can push routes onto the same signal the root reads.
    std::optional<Signal<History>> history;
};

class LayoutTest : public ::testing::Test {
protected:
    // A token of nullopt means signed out, and any string, the empty one included, means a token
    // is present. The account defaults to empty.
    void mount(std::optional<std::string> token, std::string account = "") {
        // emplace replaces any earlier driver, and the lambda copies token and account so it does
        // not refer to mount's parameters after mount returns.
        app_.emplace([this, token, account] {
            auto token_cell = use_state<std::optional<std::string>>(token);
            auto account_cell = use_state<std::string>(account);
            shell_.auth = provide_context<AuthState>([&] { return AuthState{token_cell, account_cell}; });
            // Starts from an empty History, and the p element below shows its current path.
            const RouterContext& router =
                provide_context<RouterContext>([] { return RouterContext{Signal<History>(History{})}; });
            shell_.history = router.history;
            // The page stays under main whatever the route, so only Layout decides what main
            // holds.
            return fragment({
                el("main", {}, {component<FramedPage>()}),
                el("p", {attr("id", "path")}, {text(router.history.get().current_path())}),
            });
        });
    }

    TestDriver& app() { return *app_; }
    // Only main's inner HTML, which is exactly what Layout rendered.
    std::string page_html() { return app().document().inner_html(*app().find(query().tag("main"))); }
    std::string path() { return app().text(*app().find(query().id("path"))); }
    // Pushes through a Navigator on the shared history, then drains so the re-render is done
    // before the test reads the document.
    void navigate(Route route) {
        Navigator(*shell_.history).push(route);
        app().drain();
    }

    Shell shell_;
    std::optional<TestDriver> app_;
};

// What Layout shows in place of the page when no token is present: a heading, a line of text and a
// link to /login.
const std::string kNotice =
    "<div class=\"center-box\"><h2 class=\"h2\">需要登录</h2><p class=\"muted\">该功能需要登录后使用。</p>"
    "<a href=\"/login\" class=\"btn primary\">去登录</a></div>";

// Even with an account name set, a missing token shows only the notice, and no text of the page is
// in the document at all. The notice's link then routes to /login inside the app.
TEST_F(LayoutTest, SignedOutShowsOnlyTheNotice) {
    mount(std::nullopt, "ops@example.com");
    EXPECT_EQ(page_html(), kNotice);
    EXPECT_FALSE(app().find(query().text_contains("页面")));

    ASSERT_TRUE(app().click(query().tag("a").text("去登录")));
    EXPECT_EQ(path(), "/login");
}

// An empty token still counts as present. The frame holds the sidebar's six groups and 24 links,
// with "/" marked as the current route, then the account, the sign-out button and the page body.
TEST_F(LayoutTest, FrameForAPresentTokenEvenAnEmptyOne) {
    mount(std::string(), "ops@example.com");
    EXPECT_EQ(page_html(),
              "<div class=\"layout\"><div class=\"sidebar\">"
              "<div class=\"brand\">Orvan · 控制台<small>Orvan Console</small></div>"
              "<div class=\"nav-group\">概览</div>"
              "<a href=\"/\" class=\"nav-link\" aria-current=\"page\">仪表盘</a>"
              "<div class=\"nav-group\">内核</div>"
              "<a href=\"/kernel/audit\" class=\"nav-link\">追溯 / 审计</a>"
              "<a href=\"/kernel/inflight\" class=\"nav-link\">在途事务</a>"
              "<a href=\"/kernel/consents\" class=\"nav-link\">授权</a>"
              "<a href=\"/kernel/gate\" class=\"nav-link\">闸门 / 判定</a>"
              "<a href=\"/kernel/halt\" class=\"nav-link\">停止 / 恢复</a>"
              "<a href=\"/kernel/breaches\" class=\"nav-link\">越界处置</a>"
              "<a href=\"/kernel/backups\" class=\"nav-link\">备份 / 验证</a>"
              "<a href=\"/kernel/metrics\" class=\"nav-link\">度量</a>"
              "<div class=\"nav-group\">资产</div>"
              "<a href=\"/assets/providers\" class=\"nav-link\">第三方模型</a>"
              "<a href=\"/assets/plugins\" class=\"nav-link\">插件 / 扩展</a>"
              "<a href=\"/assets/devices\" class=\"nav-link\">设备 / 本体</a>"
              "<div class=\"nav-group\">商业 SaaS</div>"
              "<a href=\"/saas/plans\" class=\"nav-link\">套餐</a>"
              "<a href=\"/saas/subscriptions\" class=\"nav-link\">我的订阅</a>"
              "<a href=\"/saas/orders\" class=\"nav-link\">订单</a>"
              "<a href=\"/saas/usage\" class=\"nav-link\">用量</a>"
              "<a href=\"/saas/tenants\" class=\"nav-link\">租户</a>"
              "<div class=\"nav-group\">官网 CMS</div>"
              "<a href=\"/site/pages\" class=\"nav-link\">页面</a>"
              "<a href=\"/site/posts\" class=\"nav-link\">文章</a>"
              "<a href=\"/site/nav\" class=\"nav-link\">导航</a>"
              "<a href=\"/site/overview\" class=\"nav-link\">官网概览</a>"
              "<div class=\"nav-group\">系统</div>"
              "<a href=\"/system/settings\" class=\"nav-link\">设置</a>"
              "<a href=\"/system/releases\" class=\"nav-link\">客户端分发</a>"
              "<a href=\"/system/health\" class=\"nav-link\">健康</a>"
              "</div><div class=\"content\"><div class=\"topbar\">"
              "<div class=\"who\">账户：<b>ops@example.com</b></div>"
              "<button class=\"btn sm\">退出登录</button></div>"
              "<h1 class=\"h2\">页面</h1><div class=\"error\">⚠ 页面错误</div></div></div>");
}

// An account left empty gives an empty bold name, not a missing element.
TEST_F(LayoutTest, EmptyAccountShowsAnEmptyName) {
    mount(std::string("saved"));
    EXPECT_EQ(app().outer_html(*app().find(query().cls("who"))), "<div class=\"who\">账户：<b></b></div>");
}

// On every route but sign-in, exactly one of the 24 links carries aria-current="page". It is the
// route's own link, and its class stays plain "nav-link" with no "active" class anywhere.
TEST_F(LayoutTest, OnlyTheCurrentRoutesLinkIsMarked) {
    mount(std::string("t"));
    for (int index = 0; index < Route::kCount; ++index) {
        const Route route = Route::from_index(index);
        if (route == Route::Login) continue;
        navigate(route);
        const auto marked = app().find_all(query().attr("aria-current"));
        ASSERT_EQ(marked.size(), 1u) << route.to_path();
        EXPECT_EQ(app().attribute(marked[0], "href"), route.to_path());
        EXPECT_EQ(app().attribute(marked[0], "aria-current"), "page");
        EXPECT_EQ(app().attribute(marked[0], "class"), "nav-link");
        EXPECT_EQ(app().find_all(query().tag("a").attr("class", "nav-link")).size(), 24u);
        EXPECT_TRUE(app().find_all(query().cls("active")).empty());
    }
    // On the sign-in route no sidebar link is the current one.
    navigate(Route::Login);
    EXPECT_TRUE(app().find_all(query().attr("aria-current")).empty());
}

// A sidebar click changes the route in the console, moves the mark to that link and opens nothing
// outside the app.
TEST_F(LayoutTest, SidebarLinkNavigatesInTheConsole) {
    mount(std::string("t"));
    ASSERT_TRUE(app().click(query().tag("a").text("追溯 / 审计")));
    EXPECT_EQ(path(), "/kernel/audit");
    EXPECT_EQ(app().text(*app().find(query().attr("aria-current", "page"))), "追溯 / 审计");
    EXPECT_TRUE(app().opened_external().empty());
}

// Changing the cells from outside the tree, followed by a drain, updates the frame at once: the
// account appears, and clearing the token brings the notice back.
TEST_F(LayoutTest, SignInAndOutElsewhereChangeTheFrameAtOnce) {
    mount(std::nullopt);
    shell_.auth->token.set("t");
    shell_.auth->account.set("ops@example.com");
    app().drain();
    EXPECT_EQ(app().text(*app().find(query().tag("b"))), "ops@example.com");

    shell_.auth->token.set(std::nullopt);
    app().drain();
    EXPECT_EQ(page_html(), kNotice);
}

// Sign-out with and without a token file behaves the same.
TEST_F(LayoutTest, SignOutForgetsTheTokenAndGoesToSignIn) {
    // Runs twice, and each pass has its own temporary home, so the token file from one pass cannot
    // affect the other.
    for (const bool with_file : {true, false}) {
        SCOPED_TRACE(with_file ? "with a token file" : "without a token file");
        testing::TempHome home;
        if (with_file) {
            api::save_token("saved-token");
            // Checking that the file exists first gives weight to the later check that sign-out
            // removed it.
            ASSERT_TRUE(std::filesystem::exists(home.token_file()));
        }
        mount(std::string("saved-token"), "ops@example.com");
        // Sign-out deletes the token file if there is one, sets the token to nullopt and the
        // account to "", and routes to /login.
        ASSERT_TRUE(app().click(query().tag("button").text("退出登录")));

        EXPECT_FALSE(std::filesystem::exists(home.token_file()));
        EXPECT_EQ(shell_.auth->token.peek(), std::nullopt);
        EXPECT_EQ(shell_.auth->account.peek(), "");
        EXPECT_EQ(path(), "/login");
        // The page still mounted here shows the notice (its link to the
        // current route is marked, which the console never shows).
        EXPECT_TRUE(app().find(query().cls("center-box")));
        EXPECT_FALSE(app().find(query().cls("layout")));
        // Drops the driver so the next pass mounts afresh.
        app_.reset();
    }
}

}  // namespace
}  // namespace orvan::ui
