// The real console binary in a real X server against the local
// service: it starts signed out, the operator signs in through the window's
// own inputs, the token is kept protected in the working directory, and a
// restart is signed in with it. Only the keyboard, the pointer and the
// screen are used; what the console did is read from what the service
// received. Screenshots and logs land in <build>/e2e-artifacts/sign-in-*.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "e2e/console_fixture.hpp"
#include "e2e/process_tree.hpp"
#include "local_service/server.hpp"

namespace orvan::e2e {
namespace {

using local_service::RecordedRequest;

constexpr const char* kEmail = "operator@example.org";
constexpr const char* kPassword = "correct horse 42!";

bool is_status_request(const RecordedRequest& request) {
    return request.method == "GET" && request.target == "/api/kernel/status";
}

bool is_login_request(const RecordedRequest& request) {
    return request.method == "POST" && request.target == "/api/auth/login";
}

class ConsoleEndToEnd : public ConsoleFixture {
protected:
    ConsoleEndToEnd() : ConsoleFixture("sign-in-") {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ConsoleFixture::SetUp());
        account_ = service_.serve_account({.email = kEmail, .password = kPassword});
        auto started = service_.start();
        ASSERT_TRUE(started) << started.error();
    }

    std::shared_ptr<local_service::AccountService> account_;
};

TEST_F(ConsoleEndToEnd, SignsInThroughTheWindowAndStaysSignedInAfterARestart) {
    // First start, no token file: the dashboard asks for the status without
    // a token and shows the sign-in notice.
    ASSERT_NO_FATAL_FAILURE(start_console(1));
    const auto signed_out_status = wait_for_request(is_status_request, 0, kStartLimit);
    ASSERT_TRUE(signed_out_status) << "no GET /api/kernel/status within 60 s" << console_output();
    EXPECT_EQ(signed_out_status->request.header_count("Authorization"), 0u);

    const auto window = wait_for_window();
    ASSERT_TRUE(window) << window.error() << console_output();

    SignInScreens screens;
    ASSERT_NO_FATAL_FAILURE(sign_in(kEmail, kPassword,
                                    {.signed_out = "01-signed-out.png",
                                     .sign_in_page = "02-sign-in-page.png",
                                     .credentials = "03-credentials.png"},
                                    &screens));

    // What the service received decides: the typed credentials without a
    // token, then the dashboard's status with the token it issued.
    const auto login = wait_for_request(is_login_request, signed_out_status->index + 1, kStepLimit);
    ASSERT_TRUE(login) << "no POST /api/auth/login after the click (see sign-in-03-credentials.png)"
                       << console_output();
    EXPECT_EQ(login->request.body,
              std::string(R"({"email":")") + kEmail + R"(","password":")" + kPassword + R"("})");
    EXPECT_EQ(login->request.header_count("Authorization"), 0u);
    const auto issued = account_->issued_tokens();
    ASSERT_EQ(issued.size(), 1u) << "the sign-in was refused; body: " << login->request.body;
    const std::string token = issued.front();

    const auto signed_in_status = wait_for_request(is_status_request, login->index + 1, kStepLimit);
    ASSERT_TRUE(signed_in_status) << "no status request after the sign-in" << console_output();
    EXPECT_EQ(signed_in_status->request.header("Authorization"), "Bearer " + token);
    EXPECT_EQ(signed_in_status->request.header_count("Authorization"), 1u);
    EXPECT_TRUE(wait_for_settled_screen("04-signed-in.png", screens.sign_in_page, kStepLimit))
        << "the screen did not settle after the sign-in (see sign-in-04-signed-in.png)";

    // The token file: written before the dashboard was opened, protected.
    const auto token_file = scratch_ / "work" / ".orvan_token";
    ASSERT_TRUE(std::filesystem::exists(token_file));
    const std::string stored = read_bytes(token_file);
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(static_cast<unsigned char>(stored.front()), 0xFF);
    EXPECT_EQ(stored.find(token), std::string::npos) << "the token file holds the token in plain text";

    // Closing the window ends the console and its helpers.
    note_helpers();
    const auto helpers = current_helpers();
    EXPECT_FALSE(helpers.empty()) << "no web view helper processes were seen";
    ASSERT_TRUE(ok(desktop_->close_window(*window)));
    const auto ended = console_->wait_for_exit(kStepLimit);
    ASSERT_TRUE(ended) << "the console still runs 30 s after its window was closed" << console_output();
    EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0) << describe_wait_status(*ended) << console_output();
    EXPECT_TRUE(wait_until([&] { return all_ended(helpers); }, kStepLimit))
        << "web view helper processes outlived the console";

    // A restart in the same directory is signed in with the saved token.
    const std::size_t before_restart = service_.request_count();
    ASSERT_NO_FATAL_FAILURE(start_console(2));
    const auto restored_status = wait_for_request(is_status_request, before_restart, kStartLimit);
    ASSERT_TRUE(restored_status) << "no status request after the restart" << console_output();
    EXPECT_EQ(restored_status->request.header("Authorization"), "Bearer " + token);
    const auto restarted_window = wait_for_window();
    ASSERT_TRUE(restarted_window) << restarted_window.error() << console_output();
    EXPECT_TRUE(wait_for_settled_screen("05-restarted.png", screens.signed_out, kStepLimit))
        << "the restarted console did not settle on a screen other than the sign-in notice (see "
           "sign-in-05-restarted.png)";

    const auto requests = service_.requests();
    for (std::size_t i = before_restart; i < requests.size(); ++i) {
        EXPECT_FALSE(is_login_request(requests[i])) << "the restarted console signed in again";
    }
}

}  // namespace
}  // namespace orvan::e2e
