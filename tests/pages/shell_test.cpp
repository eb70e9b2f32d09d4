// The console from start-up: the signed-out notice in front of the
// dashboard, and sign-out after a sign-in.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "pages/app_fixture.hpp"

namespace orvan::testing {
namespace {

using namespace std::chrono_literals;

// Signs in through the login form; the layout's presence confirms the console came up, and a
// failure ends only this helper.
class ShellTest : public AppTest {
protected:
    void sign_in() {
        open_sign_in();
        type_credentials("ops@example.com", "pw");
        click_sign_in();
        ASSERT_TRUE(app->settle());
        ASSERT_TRUE(app->find(query().cls("layout")));
    }
};

// Credentials the service accepts; they must match what sign_in types.
const Account kOperator{.email = "ops@example.com", .password = "pw"};

// No token file exists here, so the main area shows only the notice while the dashboard's status
// request still goes out without a token.
TEST_F(ShellTest, SignedOutStartShowsTheNoticeWhileTheDashboardStillLoads) {
    service.serve_account(kOperator);
    mount_app();
    EXPECT_EQ(main_html(),
              "<div class=\"center-box\"><h2 class=\"h2\">需要登录</h2><p class=\"muted\">该功能需要登录后使用。</p>"
              "<a href=\"/login\" class=\"btn primary\">去登录</a></div>");
    const auto statuses = requests_to("GET", "/api/kernel/status");
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0].header_count("Authorization"), 0u);
}

TEST_F(ShellTest, SignOutRemovesTheTokenFileAndSendsNothing) {
    // Runs sign-out twice: with the token file present and with it deleted beforehand, which must
    // not make sign-out fail or contact the service.
    for (const bool file_still_there : {true, false}) {
        SCOPED_TRACE(file_still_there ? "with the token file" : "with the token file already gone");
        service.serve_account(kOperator);
        mount_app();
        sign_in();
        ASSERT_TRUE(std::filesystem::exists(home.token_file()));
        if (!file_still_there) std::filesystem::remove(home.token_file());

        // Counted before the click so the check below proves sign-out sends no request.
        const auto before = service.request_count();
        ASSERT_TRUE(app->click(query().tag("button").text("退出登录")));
        ASSERT_TRUE(app->settle());
        EXPECT_EQ(service.request_count(), before);
        EXPECT_FALSE(std::filesystem::exists(home.token_file()));
        EXPECT_TRUE(app->find(query().tag("h2").text("登录")));
        EXPECT_FALSE(app->find(query().cls("layout")));

        // The next start is signed out: the notice in front of the dashboard.
        mount_app();
        EXPECT_TRUE(app->find(query().tag("h2").text("需要登录")));
        EXPECT_FALSE(app->find(query().cls("layout")));
        // Dropping the app and routes lets the next iteration start from a fresh mount and its own
        // account route.
        app.reset();
        service.clear_routes();
    }
}

}  // namespace
}  // namespace orvan::testing
