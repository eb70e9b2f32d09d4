// The sign-in page against the local service: what is sent, what a success
// stores and shows, every kind of failure, and the busy button.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "api/token/token_protection.hpp"
#include "pages/app_fixture.hpp"

namespace orvan::testing {
namespace {

using namespace std::chrono_literals;

class LoginTest : public AppTest {};

// The credentials that serve_account accepts, and that the success and busy tests type.
const Account kOperator{.email = "ops@example.com", .password = "pw"};

// The sign-in page is rendered alone in a centre box, without the frame's navigation.
TEST_F(LoginTest, PageShowsTheCentredFormWithoutTheFrame) {
    mount_app();
    open_sign_in();
    EXPECT_EQ(main_html(),
              "<div class=\"center-box\"><h2 class=\"h2\">登录</h2>"
              "<label>邮箱</label><input class=\"input\" value=\"\" placeholder=\"you@example.com\">"
              "<label>密码</label><input class=\"input\" type=\"password\" value=\"\">"
              "<div class=\"row\" style=\"margin-top:10px\"><button class=\"btn primary\">登录</button></div></div>");
}

TEST_F(LoginTest, SuccessSavesTheTokenAndOpensTheDashboard) {
    // The handle is kept so the test can read which tokens the served account issued.
    auto account_service = service.serve_account(kOperator);
    mount_app();
    open_sign_in();
    type_credentials("ops@example.com", "pw");
    click_sign_in();
    ASSERT_TRUE(app->settle());

    const auto logins = requests_to("POST", "/api/auth/login");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].body, R"({"email":"ops@example.com","password":"pw"})");
    // The sign-in request itself carries no bearer header.
    EXPECT_EQ(logins[0].header_count("Authorization"), 0u);

    const auto issued = account_service->issued_tokens();
    ASSERT_EQ(issued.size(), 1u);
    const std::string saved = home.read_token_file();
    // The file holds the token in protected form. It must not contain the raw token anywhere, yet
    // unprotecting it must give back exactly the issued token.
    EXPECT_TRUE(api::is_protected_content(saved));
    EXPECT_EQ(saved.find(issued[0]), std::string::npos);
    EXPECT_EQ(api::unprotect_token(saved), issued[0]);

    // The dashboard in the frame, loaded with the new token.
    EXPECT_TRUE(app->find(query().tag("h1").text("仪表盘")));
    // The dashboard's own link is the one marked as the current page.
    EXPECT_TRUE(app->find(query().tag("a").attr("href", "/").attr("aria-current", "page")));
    EXPECT_EQ(app->text(*app->find(query().cls("who"))), "账户：ops@example.com");
    // This status tile only appears once the status load with the new token has succeeded.
    EXPECT_TRUE(app->find(query().cls("stat-value").text("0.9.3")));
    const auto statuses = requests_to("GET", "/api/kernel/status");
    ASSERT_EQ(statuses.size(), 2u);  // signed out at start, then signed in
    EXPECT_EQ(statuses[0].header_count("Authorization"), 0u);
    EXPECT_EQ(statuses[1].header("Authorization"), "Bearer " + issued[0]);

    // A restart keeps the sign-in from the file but not the account.
    mount_app();
    // After a remount the account cell holds an empty <b>, because the account is not kept. The
    // status load still carries the token read back from the file.
    EXPECT_EQ(app->outer_html(*app->find(query().cls("who"))), "<div class=\"who\">账户：<b></b></div>");
    EXPECT_TRUE(app->find(query().cls("stat-value").text("0.9.3")));
    EXPECT_EQ(requests_to("GET", "/api/kernel/status").back().header("Authorization"), "Bearer " + issued[0]);
}

// The account shown is the service's, not what was typed; a token already
// held is not sent with the sign-in, and the typed texts go out unchanged.
TEST_F(LoginTest, AccountIsTheReturnedEmailAndNoTokenIsSent) {
    // The answer's email is lower-case, while the typed one is not; the page must show the
    // answer's.
    service.on("POST", "/api/auth/login",
               Answer::data(R"({"token":"fresh-token","ttl_hours":72,"tenant":{"id":"t1","email":"ops@example.com",)"
                            R"("name":"Operator","role":"owner","status":"active","created_at":1}})"));
    service.on("GET", "/api/kernel/status", Answer::data(AccountService::status_view_json()));
    mount_shell();
    open_sign_in();
    // The token is set after the sign-in page is already open, yet the sign-in request must still
    // go out without it.
    auth->token.set("held-token");
    type_credentials("  OPS@Example.com ", " p w ");
    click_sign_in();
    ASSERT_TRUE(app->settle());

    const auto logins = requests_to("POST", "/api/auth/login");
    ASSERT_EQ(logins.size(), 1u);
    // The typed text goes out with its spaces and capitals kept exactly.
    EXPECT_EQ(logins[0].body, R"({"email":"  OPS@Example.com ","password":" p w "})");
    EXPECT_EQ(logins[0].header_count("Authorization"), 0u);
    // The stored token and account both come from the answer, and the file now holds the protected
    // fresh token.
    EXPECT_EQ(auth->token.peek(), "fresh-token");
    EXPECT_EQ(auth->account.peek(), "ops@example.com");
    EXPECT_EQ(api::unprotect_token(home.read_token_file()), "fresh-token");
    EXPECT_EQ(app->text(*app->find(query().cls("who"))), "账户：ops@example.com");
}

TEST_F(LoginTest, EmptyInputsAreSentAsTheyAre) {
    service.serve_account(kOperator);
    mount_app();
    open_sign_in();
    click_sign_in();
    ASSERT_TRUE(app->settle());
    const auto logins = requests_to("POST", "/api/auth/login");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].body, R"({"email":"","password":""})");
    // The served account refuses the empty credentials with code 401, and that refusal is shown as
    // the error.
    EXPECT_EQ(error_text(), "⚠ [401] invalid email or password");
}

// A port that nothing listens on any more.
std::string closed_base_url() {
    // Starting and then stopping a server frees a port that nothing listens on, so requests to
    // that URL fail to connect.
    Server gone;
    EXPECT_TRUE(gone.start());
    std::string url = gone.base_url();
    gone.stop();
    return url;
}

// Each case checks that a failed sign-in shows only its error text and leaves the token file, the
// auth state, the inputs and the button as they were.
TEST_F(LoginTest, FailureShowsTheTextAndTouchesNothingElse) {
    struct Case {
        const char* name;
        std::optional<Answer> answer;  // none: the service is unreachable
        std::string expected;          // {url}: the sign-in URL
    };
    const Case cases[] = {
        {"service code", Answer::envelope(401, "invalid email or password"), "[401] invalid email or password"},
        {"HTTP status", Answer::text(500, "boom"), "HTTP 500 Internal Server Error：boom"},
        {"unreachable", std::nullopt, "网络错误：error sending request for url ({url})"},
        {"no tenant", Answer::data(R"({"token":"t","ttl_hours":1})"), "数据解析失败：missing field `tenant`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the routes keeps one case's answer from serving the next.
        service.clear_routes();
        std::string expected = c.expected;
        if (c.answer) {
            service.on("POST", "/api/auth/login", *c.answer);
            // Points the shell at the live service, because the unreachable case changes the base
            // URL.
            base_url.emplace(service.base_url());
        } else {
            const std::string url = closed_base_url();
            base_url.emplace(url);
            // "{url}" is five characters long and is replaced by the closed server's URL plus the
            // sign-in path, as the network error text reports it.
            expected.replace(expected.find("{url}"), 5, url + "/api/auth/login");
        }
        mount_shell();
        open_sign_in();
        // Written after start-up, so the shell holds no token but a file exists.
        home.write_token_file("old-token\n");
        type_credentials("ops@example.com", "pw");
        click_sign_in();
        ASSERT_TRUE(app->settle());

        EXPECT_EQ(error_text(), "⚠ " + expected);
        // The old file is left byte for byte, including its trailing newline.
        EXPECT_EQ(home.read_token_file(), "old-token\n");
        EXPECT_EQ(auth->token.peek(), std::nullopt);
        // A failure stores neither a token nor an account.
        EXPECT_EQ(auth->account.peek(), "");
        EXPECT_TRUE(app->find(query().tag("h2").text("登录")));
        // The inputs keep their texts.
        EXPECT_EQ(app->property(*app->find(query().tag("input").attr("type", "password")), "value"), "pw");
        // After the failure the button is enabled again.
        EXPECT_FALSE(app->find(query().tag("button").attr("disabled")));
        // Removing the file stops the next case's mount from reading it at start-up and holding a
        // token from the beginning.
        std::filesystem::remove(home.token_file());
    }
}

TEST_F(LoginTest, BusyWhileTheRequestRunsAndANewFailureReplacesTheOld) {
    service.serve_account(kOperator);
    mount_app();
    open_sign_in();
    type_credentials("ops@example.com", "wrong");
    click_sign_in();
    ASSERT_TRUE(app->settle());
    EXPECT_EQ(error_text(), "⚠ [401] invalid email or password");

    // The held answer waits until it is released, which keeps the second attempt in progress.
    auto hold = service.hold("POST", "/api/auth/login", Answer::envelope(403, "account locked"));
    click_sign_in();
    // drain renders the busy state without waiting for the held request to finish.
    ASSERT_TRUE(hold->wait_arrived(1, 5s));
    app->drain();
    auto button = app->find(query().tag("button"));
    ASSERT_TRUE(button);
    // While busy, the button carries disabled with an empty value and keeps its label.
    EXPECT_EQ(app->attribute(*button, "disabled"), "");
    EXPECT_EQ(app->text(*button), "登录");
    // The earlier error stays while the attempt runs; typing does not change it.
    EXPECT_EQ(error_text(), "⚠ [401] invalid email or password");
    // Typing during the request must not start anything or alter the request already sent.
    ASSERT_TRUE(app->type(query().tag("input").attr("type", "password"), "typed-meanwhile"));

    hold->release();
    ASSERT_TRUE(app->settle());
    EXPECT_EQ(app->attribute(*app->find(query().tag("button")), "disabled"), std::nullopt);
    EXPECT_EQ(error_text(), "⚠ [403] account locked");
    // The new error replaces the old one instead of adding a second box.
    EXPECT_EQ(app->find_all(query().cls("error")).size(), 1u);
    const auto logins = requests_to("POST", "/api/auth/login");
    ASSERT_EQ(logins.size(), 2u);
    // The second body holds the password as it was at the click, not the text typed while waiting.
    EXPECT_EQ(logins[1].body, R"({"email":"ops@example.com","password":"wrong"})");
    // Both attempts failed, so no token file was ever written.
    EXPECT_FALSE(std::filesystem::exists(home.token_file()));
}

}  // namespace
}  // namespace orvan::testing
