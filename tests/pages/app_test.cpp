/*
 * Checks how the console's top-level App starts and routes. It renders its style sheet first, then
 * the router inside the main box. With no token file it shows the signed-out dashboard, and a
 * saved token is read once, trimmed and sent as a bearer header. Every sidebar link leads to its
 * page, and a new route mounts a fresh page. Each test mounts App in a TestDriver against the
 * fixture's local service.
 */
#include <gtest/gtest.h>

#include <string>

#include "main/app_style.hpp"
#include "pages/app_fixture.hpp"

using namespace orvan::reactive;
using orvan::App;
using orvan::testing::Answer;

namespace {

// The console as it starts, with a service that refuses the status.
class AppStart : public orvan::testing::AppTest {
protected:
    // Status is refused with a 401 envelope in every test. The token tests still find the sidebar,
    // so whether the layout shows follows from the token file alone, not from the status answer.
    void SetUp() override {
        AppTest::SetUp();
        service.on("GET", "/api/kernel/status", Answer::envelope(401, "unauthorised"));
    }

    // Falls back to the marker "<no h1>", so a missing heading fails an EXPECT_EQ with a readable
    // value instead of dereferencing an empty optional.
    std::string h1(TestDriver& app) {
        auto title = app.find(query().tag("h1"));
        return title ? app.text(*title) : std::string("<no h1>");
    }
};

}  // namespace

TEST_F(AppStart, RendersTheStyleSheetThenTheRouterInMain) {
    TestDriver app([] { return component<App>(); });
    const std::string html = app.html();
    const std::string style = "<style>" + std::string(orvan::APP_STYLE) + "</style>";
    // This is an ASSERT and not an EXPECT because the next line's substr(style.size()) would throw
    // std::out_of_range on html shorter than the style prefix.
    ASSERT_TRUE(html.starts_with(style)) << html.substr(0, 80);
    EXPECT_TRUE(html.substr(style.size()).starts_with("<div id=\"main\"><div class=\"center-box\">"))
        << html.substr(style.size(), 120);
}

TEST_F(AppStart, StartsOnTheDashboardSignedOutWhenThereIsNoTokenFile) {
    TestDriver app([] { return component<App>(); });
    EXPECT_TRUE(app.find(query().tag("h2").text("需要登录")));
    auto requests = service.requests();
    // With no token there is exactly one request, the status load, and it carries no Authorization
    // header.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/api/kernel/status");
    EXPECT_FALSE(requests[0].header("Authorization"));
}

TEST_F(AppStart, ASavedTokenIsReadOnceTrimmedAndSent) {
    // The leading spaces and trailing newline must be trimmed away, giving "Bearer tok-1" in the
    // header.
    home.write_token_file("  tok-1\n");
    TestDriver app([] { return component<App>(); });
    EXPECT_TRUE(app.find(query().cls("sidebar")));
    EXPECT_EQ(h1(app), "仪表盘");
    auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Authorization").value_or(""), "Bearer tok-1");

    // Deleting the file does not sign out: it was read at start only.
    std::filesystem::remove(home.token_file());
    ASSERT_TRUE(app.click(query().tag("a").text("订单")));
    app.settle();
    EXPECT_TRUE(app.find(query().cls("sidebar")));
    EXPECT_EQ(h1(app), "订单");
}

TEST_F(AppStart, EverySidebarLinkShowsItsPage) {
    home.write_token_file("tok");
    TestDriver app([] { return component<App>(); });
    // Each pair is a link label and the page heading it should show. Most match, but some headings
    // are longer, e.g. "第三方模型" shows "第三方模型接入". The list ends on the dashboard.
    const char* links[][2] = {
        {"追溯 / 审计", "追溯 / 审计"},   {"在途事务", "在途事务"},     {"授权", "授权"},
        {"闸门 / 判定", "闸门 / 判定"},   {"停止 / 恢复", "停止 / 恢复"}, {"越界处置", "越界处置"},
        {"备份 / 验证", "备份 / 验证"},   {"度量", "度量"},             {"第三方模型", "第三方模型接入"},
        {"插件 / 扩展", "插件 / 扩展"},   {"设备 / 本体", "设备 / 本体仲裁"}, {"套餐", "套餐"},
        {"我的订阅", "我的订阅"},         {"订单", "订单"},             {"用量", "用量"},
        {"租户", "租户"},                 {"页面", "官网：页面"},       {"文章", "官网：文章"},
        {"导航", "官网：导航"},           {"官网概览", "官网概览"},     {"设置", "设置"},
        {"客户端分发", "客户端分发"},     {"仪表盘", "仪表盘"},
    };
    for (const auto& [label, title] : links) {
        ASSERT_TRUE(app.click(query().tag("a").cls("nav-link").text(label))) << label;
        app.settle();
        EXPECT_EQ(h1(app), title) << label;
        // The active link carries aria-current="page", and its text must be the label just
        // clicked.
        auto current = app.find(query().tag("a").attr("aria-current", "page"));
        ASSERT_TRUE(current) << label;
        EXPECT_EQ(app.text(*current), label);
    }
    // The health page stands outside the layout.
    ASSERT_TRUE(app.click(query().tag("a").cls("nav-link").text("健康")));
    app.settle();
    EXPECT_EQ(h1(app), "系统健康");
    EXPECT_FALSE(app.find(query().cls("sidebar")));
    // Outside the layout, the health page renders its own content box with inline padding and no
    // sidebar.
    EXPECT_TRUE(app.find(query().cls("content").attr("style", "padding:22px")));
    // Following all these links opened nothing external.
    EXPECT_TRUE(app.opened_external().empty());
}

TEST_F(AppStart, ANewRouteMountsAFreshPage) {
    home.write_token_file("tok");
    TestDriver app([] { return component<App>(); });
    // Mounting the dashboard made one status load, which serves as the baseline for the count
    // after the round trip.
    ASSERT_EQ(requests_to("GET", "/api/kernel/status").size(), 1u);
    ASSERT_TRUE(app.click(query().tag("a").text("套餐")));
    app.settle();
    ASSERT_TRUE(app.click(query().tag("a").text("仪表盘")));
    app.settle();
    // Back on the dashboard: a fresh page, so its status is loaded again.
    EXPECT_EQ(requests_to("GET", "/api/kernel/status").size(), 2u);
}
