// The real console binary in a real X server against the stateful fake
// service: it starts signed out, the operator signs in through the window's
// own inputs, the token is kept protected in the working directory, and a
// restart is signed in with it. Only the keyboard, the pointer and the
// screen are used; what the console did is read from what the service
// received. Screenshots and logs land in <build>/e2e-artifacts/.
#include <sys/prctl.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/child_process.hpp"
#include "e2e/desktop.hpp"
#include "e2e/process_tree.hpp"
#include "e2e/screen.hpp"
#include "e2e/virtual_display.hpp"
#include "fake_service/fake_service.hpp"

namespace orvan::e2e {
namespace {

using namespace std::chrono_literals;
using fake_service::RecordedRequest;

// Generous: a loaded two-core machine may take many seconds for a cold WebKit start.
constexpr auto kStartLimit = 60s;
constexpr auto kStepLimit = 30s;
constexpr auto kPollInterval = 100ms;

constexpr const char* kEmail = "operator@example.org";
constexpr const char* kPassword = "correct horse 42!";
// The sign-in button and the notice's link, class "btn primary".
constexpr Rgb kAccent{0x4f, 0x9d, 0xff};

std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string tail(const std::filesystem::path& path, std::size_t bytes = 3000) {
    const std::string text = read_bytes(path);
    return text.size() <= bytes ? text : text.substr(text.size() - bytes);
}

bool is_status_request(const RecordedRequest& request) {
    return request.method == "GET" && request.target == "/api/kernel/status";
}

bool is_login_request(const RecordedRequest& request) {
    return request.method == "POST" && request.target == "/api/auth/login";
}

// The box with a margin, for the focus ring drawn around an element.
Box around(const Box& box) { return {box.x - 6, box.y - 6, box.width + 12, box.height + 12}; }

// The input fields above `button` in the column of its left edge, nearest
// first: runs of 20 to 80 rows whose colour is not the box's background
// (taken just above the button). The page's margin above the box, which
// reaches the top of the screen, is no field.
std::vector<Box> input_fields_above(const Image& shot, const Box& button) {
    if (button.y < 3 || button.x + 4 >= shot.width) return {};
    const int x = button.x + 4;
    const Rgb panel = shot.pixel(x, button.y - 3);
    std::vector<Box> fields;
    int bottom = -1;
    for (int y = button.y - 3; y >= 0; --y) {
        const bool in_run = shot.pixel(x, y) != panel;
        if (in_run && bottom < 0) bottom = y;
        if (in_run || bottom < 0) continue;
        const int top = y + 1;
        const int height = bottom - top + 1;
        bottom = -1;
        if (height < 20 || height > 80) continue;
        const int middle = top + height / 2;
        int left = x, right = x;
        while (left > 0 && shot.pixel(left - 1, middle) != panel) --left;
        while (right + 1 < shot.width && shot.pixel(right + 1, middle) != panel) ++right;
        fields.push_back({left, top, right - left + 1, height});
    }
    return fields;
}

// For the steps that can fail with a reason.
::testing::AssertionResult ok(const std::expected<void, std::string>& step) {
    if (step) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << step.error();
}

struct Seen {
    std::size_t index = 0;  // in the service's arrival order
    RecordedRequest request;
};

class ConsoleEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The web view's helpers outlive a console that is killed; as the
        // subreaper this process gets them back, and can end and reap them.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    }

    void SetUp() override {
        artifacts_ = ORVAN_E2E_ARTIFACTS_DIR;
        std::filesystem::remove_all(artifacts_);
        std::filesystem::create_directories(artifacts_);

        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvan-e2e-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        scratch_ = pattern;
        for (const char* folder : {"work", "config", "data", "cache"}) {
            std::filesystem::create_directories(scratch_ / folder);
        }

        account_ = service_.serve_account({.email = kEmail, .password = kPassword});
        auto started = service_.start();
        ASSERT_TRUE(started) << started.error();

        auto display = VirtualDisplay::start(artifacts_ / "xvfb.log");
        ASSERT_TRUE(display) << display.error();
        display_.emplace(std::move(*display));
        screen_.emplace(display_->name(), artifacts_);
        desktop_.emplace(display_->name(), artifacts_ / "xdotool.log");
    }

    void TearDown() override {
        note_helpers();
        console_.reset();  // kills its process group
        for (const pid_t helper : helpers_) {
            if (!process_ended(helper) && process_name(helper).starts_with("WebKit")) ::kill(helper, SIGKILL);
        }
        (void)wait_until([&] { return all_ended(helpers_); }, 10s);
        for (const pid_t child : children_of(::getpid())) {
            if (process_name(child).starts_with("WebKit")) (void)process_ended(child);
        }
        service_.stop();
        display_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(scratch_, ignored);
    }

    // One run of the console in the test's own working directory and folders.
    void start_console(int run) {
        const auto environment = environment_with({
            {"DISPLAY", display_->name()},
            {"GDK_BACKEND", "x11"},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"ORVAN_API", service_.base_url()},
            {"HOME", scratch_.string()},
            {"XDG_CONFIG_HOME", (scratch_ / "config").string()},
            {"XDG_DATA_HOME", (scratch_ / "data").string()},
            {"XDG_CACHE_HOME", (scratch_ / "cache").string()},
            {"ORVAN_TRACE_STARTUP", std::nullopt},
            // The service is on 127.0.0.1: no proxy of the machine's may sit in between.
            {"HTTP_PROXY", std::nullopt},
            {"HTTPS_PROXY", std::nullopt},
            {"ALL_PROXY", std::nullopt},
            {"NO_PROXY", std::nullopt},
            {"http_proxy", std::nullopt},
            {"https_proxy", std::nullopt},
            {"all_proxy", std::nullopt},
            {"no_proxy", std::nullopt},
        });
        console_log_ = artifacts_ / ("console-" + std::to_string(run) + ".log");
        auto console = ChildProcess::spawn({
            .argv = {ORVAN_CONSOLE_BINARY},
            .environment = environment,
            .working_directory = scratch_ / "work",
            .output_file = console_log_,
        });
        ASSERT_TRUE(console) << console.error();
        console_.emplace(std::move(*console));
    }

    // Polls until `done` holds; false when `limit` passes first.
    static bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(kPollInterval);
        }
        return true;
    }

    static bool all_ended(const std::vector<pid_t>& pids) {
        for (const pid_t pid : pids) {
            if (!process_ended(pid)) return false;
        }
        return true;
    }

    // The first request from `from` on that matches.
    std::optional<Seen> wait_for_request(const std::function<bool(const RecordedRequest&)>& matches,
                                         std::size_t from, std::chrono::milliseconds limit) {
        std::optional<Seen> seen;
        (void)wait_until(
            [&] {
                const auto requests = service_.requests();
                for (std::size_t i = from; i < requests.size(); ++i) {
                    if (matches(requests[i])) {
                        seen = Seen{i, requests[i]};
                        return true;
                    }
                }
                return false;
            },
            limit);
        return seen;
    }

    // The accent-coloured element once it shows in the same place on two
    // screenshots in a row (and, when given, somewhere else than `not_at`);
    // the last screenshot is kept as artifacts/<name>.
    std::optional<Box> wait_for_accent(const std::string& name, std::optional<Box> not_at,
                                       std::chrono::milliseconds limit) {
        std::optional<Box> previous;
        std::optional<Box> settled;
        (void)wait_until(
            [&] {
                auto shot = screen_->capture(name);
                if (!shot) {
                    ADD_FAILURE() << shot.error();
                    return true;
                }
                const auto box = shot->bounding_box(kAccent);
                if (box && box != not_at && box == previous) settled = box;
                previous = box;
                return settled.has_value();
            },
            limit);
        return settled;
    }

    // The screen once two screenshots in a row are the same and differ from
    // `unlike`; the last one is kept as artifacts/<name>.
    std::optional<Image> wait_for_settled_screen(const std::string& name, const std::optional<Image>& unlike,
                                                 std::chrono::milliseconds limit) {
        std::optional<Image> previous;
        std::optional<Image> settled;
        (void)wait_until(
            [&] {
                auto shot = screen_->capture(name);
                if (!shot) {
                    ADD_FAILURE() << shot.error();
                    return true;
                }
                if (*shot != unlike && *shot == previous) settled = *shot;
                previous = std::move(*shot);
                return settled.has_value();
            },
            limit);
        return settled;
    }

    // Whether the screen inside `region` comes to differ from `reference`.
    bool wait_for_change(const Box& region, const Image& reference, std::chrono::milliseconds limit) {
        return wait_until(
            [&] {
                auto shot = screen_->capture();
                if (!shot) {
                    ADD_FAILURE() << shot.error();
                    return true;
                }
                return !shot->same_within(reference, region);
            },
            limit);
    }

    // Remembers the console's helper processes, to end them if it fails.
    void note_helpers() {
        if (!console_ || !console_->running()) return;
        std::set<pid_t> known(helpers_.begin(), helpers_.end());
        for (const pid_t pid : descendants(console_->pid())) {
            if (pid != console_->pid() && !known.contains(pid)) helpers_.push_back(pid);
        }
    }

    std::vector<pid_t> current_helpers() const {
        std::vector<pid_t> helpers = descendants(console_->pid());
        helpers.erase(helpers.begin());
        return helpers;
    }

    std::string console_output() const { return "\n--- " + console_log_.string() + ":\n" + tail(console_log_); }

    std::filesystem::path artifacts_;
    std::filesystem::path scratch_;
    fake_service::FakeService service_;
    std::shared_ptr<fake_service::AccountService> account_;
    std::optional<VirtualDisplay> display_;
    std::optional<Screen> screen_;
    std::optional<Desktop> desktop_;
    std::optional<ChildProcess> console_;
    std::filesystem::path console_log_;
    std::vector<pid_t> helpers_;
};

TEST_F(ConsoleEndToEnd, SignsInThroughTheWindowAndStaysSignedInAfterARestart) {
    // First start, no token file: the dashboard asks for the status without
    // a token and shows the sign-in notice.
    ASSERT_NO_FATAL_FAILURE(start_console(1));
    const auto signed_out_status = wait_for_request(is_status_request, 0, kStartLimit);
    ASSERT_TRUE(signed_out_status) << "no GET /api/kernel/status within 60 s" << console_output();
    EXPECT_EQ(signed_out_status->request.header_count("Authorization"), 0u);

    const auto window = desktop_->find_window("orvan-console", kStartLimit);
    ASSERT_TRUE(window) << window.error() << console_output();
    note_helpers();

    const auto notice_link = wait_for_accent("01-signed-out.png", std::nullopt, kStepLimit);
    ASSERT_TRUE(notice_link) << "the sign-in notice's link did not show (see 01-signed-out.png)" << console_output();
    const auto signed_out_screen = screen_->capture();
    ASSERT_TRUE(signed_out_screen) << signed_out_screen.error();

    // The notice's link leads to the sign-in page, whose button is the one
    // accent-coloured element there.
    ASSERT_TRUE(ok(desktop_->click(notice_link->centre_x(), notice_link->centre_y())));
    const auto login_button = wait_for_accent("02-sign-in-page.png", notice_link, kStepLimit);
    ASSERT_TRUE(login_button) << "the sign-in page did not show (see 02-sign-in-page.png)" << console_output();
    const auto sign_in_screen = screen_->capture();
    ASSERT_TRUE(sign_in_screen) << sign_in_screen.error();

    // The two inputs lie above the button, at its left edge: the e-mail
    // address first. WebKit queues pointer and key events apart, so each
    // switch between mouse and keyboard waits until the last step shows.
    const auto fields = input_fields_above(*sign_in_screen, *login_button);
    ASSERT_EQ(fields.size(), 2u) << "the e-mail and password inputs were not found above the button "
                                    "(see 02-sign-in-page.png)";
    const Box email_field = fields.back();
    ASSERT_TRUE(ok(desktop_->click(email_field.centre_x(), email_field.centre_y())));
    ASSERT_TRUE(wait_for_change(around(email_field), *sign_in_screen, kStepLimit))
        << "the e-mail input (" << describe(email_field) << ") did not take the focus";
    ASSERT_TRUE(ok(desktop_->type(kEmail)));
    ASSERT_TRUE(ok(desktop_->key("Tab")));
    ASSERT_TRUE(ok(desktop_->type(kPassword)));
    // Tab on to the button: once its focus shows, every key before it has
    // reached the page.
    ASSERT_TRUE(ok(desktop_->key("Tab")));
    ASSERT_TRUE(wait_for_change(around(*login_button), *sign_in_screen, kStepLimit))
        << "the sign-in button did not take the focus after the password";
    (void)screen_->capture("03-credentials.png");
    ASSERT_TRUE(ok(desktop_->click(login_button->centre_x(), login_button->centre_y())));

    // What the service received decides: the typed credentials without a
    // token, then the dashboard's status with the token it issued.
    const auto login = wait_for_request(is_login_request, signed_out_status->index + 1, kStepLimit);
    ASSERT_TRUE(login) << "no POST /api/auth/login after the click (see 03-credentials.png)" << console_output();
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
    EXPECT_TRUE(wait_for_settled_screen("04-signed-in.png", sign_in_screen.value(), kStepLimit))
        << "the screen did not settle after the sign-in (see 04-signed-in.png)";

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
    const auto restarted_window = desktop_->find_window("orvan-console", kStartLimit);
    ASSERT_TRUE(restarted_window) << restarted_window.error() << console_output();
    note_helpers();
    EXPECT_TRUE(wait_for_settled_screen("05-restarted.png", signed_out_screen.value(), kStepLimit))
        << "the restarted console did not settle on a screen other than the sign-in notice (see 05-restarted.png)";

    const auto requests = service_.requests();
    for (std::size_t i = before_restart; i < requests.size(); ++i) {
        EXPECT_FALSE(is_login_request(requests[i])) << "the restarted console signed in again";
    }
}

}  // namespace
}  // namespace orvan::e2e
