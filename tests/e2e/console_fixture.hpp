// What every end-to-end test stands on: a scratch working directory with its
// own XDG folders, an X server of its own, the user's hands (Desktop) and
// eyes (Screen) on it, the local service on 127.0.0.1, and the real console
// binary started against it. Each test owns the artefacts whose names start
// with its prefix (replaced at each run); every process it started is ended
// when it ends, also when it fails.
//
//   class MyTest : public ConsoleFixture {
//   protected:
//       MyTest() : ConsoleFixture("my-") {}
//       void SetUp() override {
//           ConsoleFixture::SetUp();
//           local_ = service_.serve_local({.email = kEmail, .password = kPassword});
//           ASSERT_TRUE(service_.start());
//       }
//   };
//   TEST_F(MyTest, Works) {
//       ASSERT_NO_FATAL_FAILURE(start_console(1));
//       ASSERT_NO_FATAL_FAILURE(sign_in(kEmail, kPassword, names));
//   }
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/child_process.hpp"
#include "e2e/console_look.hpp"
#include "e2e/desktop.hpp"
#include "e2e/screen.hpp"
#include "e2e/virtual_display.hpp"
#include "local_service/server.hpp"

namespace orvan::e2e {

// Generous: a loaded two-core machine may take many seconds for a cold WebKit start.
inline constexpr std::chrono::milliseconds kStartLimit = std::chrono::seconds(60);
inline constexpr std::chrono::milliseconds kStepLimit = std::chrono::seconds(30);

struct Seen {
    std::size_t index = 0;  // in the service's arrival order
    local_service::RecordedRequest request;
};

// The box with a margin, for the focus ring drawn around an element.
[[nodiscard]] Box around(const Box& box);

// WebKit's focus ring, as it paints it a few pixels outside the focused element.
inline constexpr Rgb kFocusRing{0x2f, 0x6f, 0xbd};
// Whether the focus ring shows on all four sides of `element`.
[[nodiscard]] bool focus_ring_around(const Image& shot, const Box& element);
// Whether the input shows text: light glyphs (or a password's dots) inside it.
[[nodiscard]] bool shows_text(const Image& shot, const Box& field);

// The input fields above `button` in the column of its left edge, nearest
// first: runs of 20 to 80 rows whose colour is not the box's background
// (taken just above the button). The page's margin above the box, which
// reaches the top of the screen, is no field.
[[nodiscard]] std::vector<Box> input_fields_above(const Image& shot, const Box& button);

// For the steps that can fail with a reason.
[[nodiscard]] ::testing::AssertionResult ok(const std::expected<void, std::string>& step);

[[nodiscard]] std::string read_bytes(const std::filesystem::path& path);

// The screenshots that sign_in() keeps, by step.
struct SignInShots {
    std::string signed_out;    // the sign-in notice
    std::string sign_in_page;  // the empty form
    std::string credentials;   // the form filled in
};

// What sign_in() saw on the way, for the checks of a test.
struct SignInScreens {
    Image signed_out;
    Image sign_in_page;
};

class ConsoleFixture : public ::testing::Test {
protected:
    // `prefix` starts the name of every artefact this test writes.
    explicit ConsoleFixture(std::string prefix);

    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // One run of the console in the test's own working directory and folders,
    // its output kept as artifacts/<prefix>console-<run>.log. `changes` are
    // applied to its environment last.
    void start_console(int run, const std::map<std::string, std::optional<std::string>>& changes = {});
    // The console's window, once it shows.
    [[nodiscard]] std::expected<WindowId, std::string> wait_for_window();

    // From the sign-in notice to the click on "登录": the notice's link, the
    // e-mail address and the password typed into the sign-in page's inputs.
    // What the service received is the caller's to check.
    void sign_in(const std::string& email, const std::string& password, const SignInShots& names,
                 SignInScreens* screens = nullptr);

    // Polls until `done` holds; false when `limit` passes first.
    static bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit);
    static bool all_ended(const std::vector<pid_t>& pids);

    // The first request from `from` on that matches.
    std::optional<Seen> wait_for_request(const std::function<bool(const local_service::RecordedRequest&)>& matches,
                                         std::size_t from, std::chrono::milliseconds limit);

    // The accent-coloured element once it shows in the same place on two
    // screenshots in a row (and, when given, somewhere else than `not_at`);
    // the last screenshot is kept as artifacts/<prefix><name>.
    std::optional<Box> wait_for_accent(const std::string& name, std::optional<Box> not_at,
                                       std::chrono::milliseconds limit);

    // The screen once two screenshots in a row are the same and differ from
    // `unlike`; the last one is kept as artifacts/<prefix><name> when a name is given.
    std::optional<Image> wait_for_settled_screen(const std::string& name, const std::optional<Image>& unlike,
                                                 std::chrono::milliseconds limit);

    // Whether a screenshot comes to show what `holds` looks for.
    bool wait_for_screen(const std::function<bool(const Image&)>& holds, std::chrono::milliseconds limit);
    // Whether the screen inside `region` comes to differ from `reference`.
    bool wait_for_change(const Box& region, const Image& reference, std::chrono::milliseconds limit);
    // Whether the focus ring comes to show around `element`. Keys go to the
    // page in the order they were sent, so the ring on the element a Tab
    // moved to proves that every key before it has arrived.
    bool wait_for_focus(const Box& element, std::chrono::milliseconds limit);

    // Remembers the console's helper processes, to end them if it fails.
    void note_helpers();
    std::vector<pid_t> current_helpers() const;

    // The whole screen, kept as artifacts/<prefix><name> when a name is given.
    [[nodiscard]] std::expected<Image, std::string> capture(const std::string& name = {}) const;

    // The tail of the console's output, for failure messages.
    std::string console_output() const;
    // artifacts/<prefix><name>
    [[nodiscard]] std::filesystem::path artifact(const std::string& name) const;

    std::string prefix_;
    std::filesystem::path artifacts_;
    std::filesystem::path scratch_;
    local_service::Server service_;
    std::optional<VirtualDisplay> display_;
    std::optional<Screen> screen_;
    std::optional<Desktop> desktop_;
    std::optional<ChildProcess> console_;
    std::filesystem::path console_log_;
    std::vector<pid_t> helpers_;
};

}  // namespace orvan::e2e
