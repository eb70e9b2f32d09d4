/*
 * Runs the real console on an X display of the test's own and judges what it shows by reading
 * screenshots pixel by pixel. SetUp clears this test's artefacts, makes a scratch folder with
 * work, config, data and cache subfolders, then starts the display and the Screen and Desktop on
 * it. start_console spawns the binary with an environment pointed at the local service and the
 * scratch home. The wait_for_* helpers all rest on wait_until, which polls every 100 ms, and most
 * take a fresh screenshot each round. note_helpers records the console's descendants while it
 * runs, so that TearDown can still end them once the console is killed.
 */
#include "e2e/console_fixture.hpp"

#include <sys/prctl.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "e2e/process_tree.hpp"
#include "e2e/window_environment.hpp"

namespace orvan::e2e {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(100);

// The last `bytes` bytes of the file, or all of it when shorter: a 5000-byte log gives bytes 2000
// to 4999.
std::string tail(const std::filesystem::path& path, std::size_t bytes = 3000) {
    const std::string text = read_bytes(path);
    return text.size() <= bytes ? text : text.substr(text.size() - bytes);
}

}  // namespace

// A 6-pixel margin on every side: a 100×30 box at (10,20) becomes 112×42 at (4,14).
Box around(const Box& box) { return {box.x - 6, box.y - 6, box.width + 12, box.height + 12}; }

bool focus_ring_around(const Image& shot, const Box& element) {
    // From just outside the element's edge outwards, in the middle of each side.
    constexpr int kReach = 8;
    // Looks at pixels 1 to 8 steps from (x,y) along (step_x, step_y), so the element's own edge
    // pixel is never tested; leaving the image ends the search with false.
    const auto ring_on = [&](int x, int y, int step_x, int step_y) {
        for (int k = 1; k <= kReach; ++k) {
            const int at_x = x + k * step_x, at_y = y + k * step_y;
            if (at_x < 0 || at_y < 0 || at_x >= shot.width || at_y >= shot.height) return false;
            if (shot.pixel(at_x, at_y) == kFocusRing) return true;
        }
        return false;
    };
    const int middle_x = element.centre_x(), middle_y = element.centre_y();
    // The bottom and right walks start on the last row and column inside the element, so all four
    // look just outside it.
    return ring_on(middle_x, element.y, 0, -1) && ring_on(middle_x, element.y + element.height - 1, 0, 1) &&
           ring_on(element.x, middle_y, -1, 0) && ring_on(element.x + element.width - 1, middle_y, 1, 0);
}

bool shows_text(const Image& shot, const Box& field) {
    // Glyphs are light on the dark input; its border and the caret's column
    // at the left edge are left out.
    for (int y = field.y + 4; y < field.y + field.height - 4; ++y) {
        for (int x = field.x + 8; x < field.x + field.width - 4; ++x) {
            const Rgb pixel = shot.pixel(x, y);
            // A single pixel with all three channels above 0xb0 is enough.
            if (pixel.red > 0xb0 && pixel.green > 0xb0 && pixel.blue > 0xb0) return true;
        }
    }
    return false;
}

std::vector<Box> input_fields_above(const Image& shot, const Box& button) {
    // The scan column lies 4 pixels right of the button's left edge, and the panel colour is read
    // 3 rows above its top; without room for both, no fields are returned.
    if (button.y < 3 || button.x + 4 >= shot.width) return {};
    const int x = button.x + 4;
    const Rgb panel = shot.pixel(x, button.y - 3);
    std::vector<Box> fields;
    int bottom = -1;
    // `bottom` marks the lowest row of a run of non-panel pixels, and the run closes at the first
    // panel row above it, so fields come out nearest first. A run that reaches row 0 never closes
    // and is never reported.
    for (int y = button.y - 3; y >= 0; --y) {
        const bool in_run = shot.pixel(x, y) != panel;
        if (in_run && bottom < 0) bottom = y;
        if (in_run || bottom < 0) continue;
        const int top = y + 1;
        const int height = bottom - top + 1;
        bottom = -1;
        // Only runs of 20 to 80 rows count: a run from row 300 to 339 is 40 rows high, and its
        // middle row 320 is widened left and right until the panel colour returns.
        if (height < 20 || height > 80) continue;
        const int middle = top + height / 2;
        int left = x, right = x;
        while (left > 0 && shot.pixel(left - 1, middle) != panel) --left;
        while (right + 1 < shot.width && shot.pixel(right + 1, middle) != panel) ++right;
        fields.push_back({left, top, right - left + 1, height});
    }
    return fields;
}

::testing::AssertionResult ok(const std::expected<void, std::string>& step) {
    // The step's error text becomes the assertion's message.
    if (step) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << step.error();
}

std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ConsoleFixture::ConsoleFixture(std::string prefix) : prefix_(std::move(prefix)) {}

void ConsoleFixture::SetUpTestSuite() {
    // The web view's helpers outlive a console that is killed; as the
    // subreaper this process gets them back, and can end and reap them.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

void ConsoleFixture::SetUp() {
    // The folder is shared by the end-to-end tests, which may run at once:
    // each replaces only its own files.
    artifacts_ = ORVAN_E2E_ARTIFACTS_DIR;
    // Created first, as directory_iterator throws on a missing folder.
    std::filesystem::create_directories(artifacts_);
    for (const auto& entry : std::filesystem::directory_iterator(artifacts_)) {
        // Every entry whose name begins with the prefix goes, folders included.
        if (entry.path().filename().string().starts_with(prefix_)) std::filesystem::remove_all(entry.path());
    }

    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp fills in the XXXXXX in place, so `pattern` holds the real path afterwards; an empty
    // TMPDIR counts as unset.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvan-e2e-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    scratch_ = pattern;
    for (const char* folder : {"work", "config", "data", "cache"}) {
        std::filesystem::create_directories(scratch_ / folder);
    }

    // The display comes first, as Screen and Desktop take its name; a failed ASSERT leaves the
    // later members empty.
    auto display = VirtualDisplay::start(artifact("xvfb.log"));
    ASSERT_TRUE(display) << display.error();
    display_.emplace(std::move(*display));
    screen_.emplace(display_->name(), artifacts_, prefix_ + "imagemagick.log");
    desktop_.emplace(display_->name(), artifact("xdotool.log"));
}

void ConsoleFixture::TearDown() {
    // Before the console is killed, as note_helpers returns early once it is no longer running.
    note_helpers();
    console_.reset();  // kills its process group
    for (const pid_t helper : helpers_) {
        // Helpers named WebKit* that still run get SIGKILL of their own; the wait for all of them
        // is capped at 10 seconds.
        if (!process_ended(helper) && process_name(helper).starts_with("WebKit")) ::kill(helper, SIGKILL);
    }
    (void)wait_until([&] { return all_ended(helpers_); }, std::chrono::seconds(10));
    // Children named WebKit* that came to this process as subreaper are checked with process_ended
    // as well.
    for (const pid_t child : children_of(::getpid())) {
        if (process_name(child).starts_with("WebKit")) (void)process_ended(child);
    }
    // The service and the display stop only after every process that used them; errors from
    // removing the scratch folder are ignored.
    service_.stop();
    display_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
}

void ConsoleFixture::start_console(int run, const std::map<std::string, std::optional<std::string>>& changes) {
    auto environment = window_environment(display_->name(), scratch_);
    environment["ORVAN_API"] = service_.base_url();
    environment["HOME"] = scratch_.string();
    // Removed unless `changes` sets it, since `changes` are applied after it.
    environment["ORVAN_TRACE_STARTUP"] = std::nullopt;
    for (const auto& [name, value] : changes) environment[name] = value;
    // The run number keeps each start's log apart.
    console_log_ = artifact("console-" + std::to_string(run) + ".log");
    auto console = ChildProcess::spawn({
        .argv = {ORVAN_CONSOLE_BINARY},
        .environment = environment_with(environment),
        .working_directory = scratch_ / "work",
        .output_file = console_log_,
    });
    // On failure console_ stays empty.
    ASSERT_TRUE(console) << console.error();
    console_.emplace(std::move(*console));
}

std::expected<WindowId, std::string> ConsoleFixture::wait_for_window() {
    auto window = desktop_->find_window("orvan-console", kStartLimit);
    // Taken as soon as the window shows, to catch the helpers started during start-up.
    note_helpers();
    return window;
}

void ConsoleFixture::sign_in(const std::string& email, const std::string& password, const SignInShots& names,
                             SignInScreens* screens) {
    const auto notice_link = wait_for_accent(names.signed_out, std::nullopt, kStepLimit);
    ASSERT_TRUE(notice_link) << "the sign-in notice's link did not show (see " << prefix_ << names.signed_out << ")"
                             << console_output();
    const auto signed_out_screen = capture();
    ASSERT_TRUE(signed_out_screen) << signed_out_screen.error();

    // The notice's link leads to the sign-in page, whose button is the one
    // accent-coloured element there.
    ASSERT_TRUE(ok(desktop_->click(notice_link->centre_x(), notice_link->centre_y())));
    // `not_at` makes the link's own box, still on screen before the page changes, no answer.
    const auto login_button = wait_for_accent(names.sign_in_page, notice_link, kStepLimit);
    ASSERT_TRUE(login_button) << "the sign-in page did not show (see " << prefix_ << names.sign_in_page << ")"
                              << console_output();
    const auto sign_in_screen = capture();
    ASSERT_TRUE(sign_in_screen) << sign_in_screen.error();

    // The two inputs lie above the button, at its left edge: the e-mail
    // address first. WebKit queues pointer and key events apart, so each
    // switch between mouse and keyboard waits until the last step shows.
    const auto fields = input_fields_above(*sign_in_screen, *login_button);
    ASSERT_EQ(fields.size(), 2u) << "the e-mail and password inputs were not found above the button (see " << prefix_
                                 << names.sign_in_page << ")";
    // Fields come nearest first, so the upper one, the e-mail input, is the last.
    const Box email_field = fields.back();
    const Box password_field = fields.front();
    ASSERT_TRUE(ok(desktop_->click(email_field.centre_x(), email_field.centre_y())));
    ASSERT_TRUE(wait_for_focus(email_field, kStepLimit))
        << "the e-mail input (" << describe(email_field) << ") did not take the focus";
    ASSERT_TRUE(ok(desktop_->type(email)));
    ASSERT_TRUE(ok(desktop_->key("Tab")));
    ASSERT_TRUE(wait_for_focus(password_field, kStepLimit)) << "the password input did not take the focus";
    ASSERT_TRUE(ok(desktop_->type(password)));
    // Tab on to the button: once its focus shows, every key before it has
    // reached the page.
    ASSERT_TRUE(ok(desktop_->key("Tab")));
    ASSERT_TRUE(wait_for_focus(*login_button, kStepLimit))
        << "the sign-in button did not take the focus after the password";
    const auto filled = capture(names.credentials);
    ASSERT_TRUE(filled) << filled.error();
    ASSERT_TRUE(shows_text(*filled, email_field) && shows_text(*filled, password_field))
        << "the inputs show no text after typing (see " << prefix_ << names.credentials << ")";
    ASSERT_TRUE(ok(desktop_->click(login_button->centre_x(), login_button->centre_y())));
    // Filled only when every step above has passed.
    if (screens != nullptr) *screens = {*signed_out_screen, *sign_in_screen};
}

// `done` is tried before the deadline, so a condition that already holds returns true even with a
// zero limit.
bool ConsoleFixture::wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}

// An empty list counts as all ended.
bool ConsoleFixture::all_ended(const std::vector<pid_t>& pids) {
    for (const pid_t pid : pids) {
        if (!process_ended(pid)) return false;
    }
    return true;
}

// Each round rescans every request from `from` on; the index returned lets a caller pass index + 1
// to find the next one.
std::optional<Seen> ConsoleFixture::wait_for_request(
    const std::function<bool(const local_service::RecordedRequest&)>& matches, std::size_t from,
    std::chrono::milliseconds limit) {
    // Stays empty when the limit passes with no match.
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

std::optional<Box> ConsoleFixture::wait_for_accent(const std::string& name, std::optional<Box> not_at,
                                                   std::chrono::milliseconds limit) {
    std::optional<Box> previous;
    std::optional<Box> settled;
    (void)wait_until(
        [&] {
            auto shot = capture(name);
            if (!shot) {
                // A failed capture records a test failure and ends the wait at once, with nothing
                // settled.
                ADD_FAILURE() << shot.error();
                return true;
            }
            const auto box = shot->bounding_box(kAccent);
            // The box must repeat on two shots in a row: boxes A, B, B settle on B at the third
            // shot. A box equal to `not_at` never settles, however stable.
            if (box && box != not_at && box == previous) settled = box;
            previous = box;
            return settled.has_value();
        },
        limit);
    return settled;
}

std::optional<Image> ConsoleFixture::wait_for_settled_screen(const std::string& name,
                                                             const std::optional<Image>& unlike,
                                                             std::chrono::milliseconds limit) {
    std::optional<Image> previous;
    std::optional<Image> settled;
    (void)wait_until(
        [&] {
            auto shot = capture(name);
            if (!shot) {
                ADD_FAILURE() << shot.error();
                return true;
            }
            // Compared with an empty `unlike`, any shot differs, so two equal shots in a row are
            // enough.
            if (*shot != unlike && *shot == previous) settled = *shot;
            previous = std::move(*shot);
            return settled.has_value();
        },
        limit);
    return settled;
}

bool ConsoleFixture::wait_for_screen(const std::function<bool(const Image&)>& holds, std::chrono::milliseconds limit) {
    return wait_until(
        [&] {
            // No name, so these shots are not kept.
            auto shot = capture();
            if (!shot) {
                ADD_FAILURE() << shot.error();
                return true;
            }
            return holds(*shot);
        },
        limit);
}

bool ConsoleFixture::wait_for_change(const Box& region, const Image& reference, std::chrono::milliseconds limit) {
    return wait_for_screen([&](const Image& shot) { return !shot.same_within(reference, region); }, limit);
}

bool ConsoleFixture::wait_for_focus(const Box& element, std::chrono::milliseconds limit) {
    return wait_for_screen([&](const Image& shot) { return focus_ring_around(shot, element); }, limit);
}

void ConsoleFixture::note_helpers() {
    if (!console_ || !console_->running()) return;
    // The set keeps a pid from being added twice; pids are only ever added.
    std::set<pid_t> known(helpers_.begin(), helpers_.end());
    for (const pid_t pid : descendants(console_->pid())) {
        if (pid != console_->pid() && !known.contains(pid)) helpers_.push_back(pid);
    }
}

std::vector<pid_t> ConsoleFixture::current_helpers() const {
    // Needs a started console, as console_ is dereferenced unchecked; the first entry of
    // descendants() is dropped.
    std::vector<pid_t> helpers = descendants(console_->pid());
    helpers.erase(helpers.begin());
    return helpers;
}

std::expected<Image, std::string> ConsoleFixture::capture(const std::string& name) const {
    // The prefix is added only to a real name, so an unnamed capture stays unnamed.
    return screen_->capture(name.empty() ? name : prefix_ + name);
}

std::string ConsoleFixture::console_output() const {
    return "\n--- " + console_log_.string() + ":\n" + tail(console_log_);
}

std::filesystem::path ConsoleFixture::artifact(const std::string& name) const { return artifacts_ / (prefix_ + name); }

}  // namespace orvan::e2e
