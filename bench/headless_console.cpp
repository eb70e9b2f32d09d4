/*
 * Runs the console's App on the headless test driver against an in-process local service, for
 * timing page switches. prepare makes a scratch folder, starts the service, points ORVAN_API,
 * XDG_CONFIG_HOME and the working directory at it, and saves a protected token, so that mount
 * finds App already signed in. open clicks a sidebar link, then drains the driver's queue by hand,
 * counting only the time spent running work. The destructor undoes the directory and environment
 * changes and removes the folder.
 */
#include "headless_console.hpp"

#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "api/token/token_protection.hpp"
#include "main/app.hpp"
#include "platform/reactive/reactive.hpp"

namespace orvan::bench {
namespace {

using Clock = std::chrono::steady_clock;
using reactive::query;

// Counted from the end of the click; open gives up past it, but only checks while nothing is ready
// to run.
constexpr auto kPageLimit = std::chrono::seconds(20);

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

std::optional<std::string> environment_value(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// An absent earlier value means unset, so no scratch value outlives the object.
void restore_environment(const char* name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}

}  // namespace

// On a failed prepare, the unique_ptr destroys the partly prepared object, so the destructor's
// cleanup still runs.
std::expected<std::unique_ptr<HeadlessConsole>, std::string> HeadlessConsole::start(const Routes& routes) {
    std::unique_ptr<HeadlessConsole> console(new HeadlessConsole());
    if (auto prepared = console->prepare(routes); !prepared) return std::unexpected(prepared.error());
    return console;
}

std::expected<void, std::string> HeadlessConsole::prepare(const Routes& routes) {
    namespace fs = std::filesystem;
    // mkdtemp rewrites the XXXXXX in place, so pattern then holds the created folder's path.
    std::string pattern = (fs::temp_directory_path() / "orvan-headless-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return std::unexpected("mkdtemp failed");
    scratch_ = pattern;
    fs::create_directories(scratch_ / "work");
    fs::create_directories(scratch_ / "config");

    if (auto started = service_.start(); !started) return std::unexpected(started.error());
    local_ = service_.serve_local({.email = "bench@example.org", .password = "bench"});
    // Routes are added after serve_local, so they are matched first.
    if (routes) routes(service_, *local_);

    // Saved before being overwritten; the destructor puts them back.
    previous_api_ = environment_value("ORVAN_API");
    previous_config_ = environment_value("XDG_CONFIG_HOME");
    previous_directory_ = fs::current_path();
    ::setenv("ORVAN_API", service_.base_url().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (scratch_ / "config").c_str(), 1);
    fs::current_path(scratch_ / "work");

    // Signed in as the console signs in, the token saved as it saves it.
    const auto answer = local_->account()->login({.method = "POST",
                                                  .target = "/api/auth/login",
                                                  .body = R"({"email":"bench@example.org","password":"bench"})"});
    if (answer.status != 200 || local_->account()->issued_tokens().empty()) {
        return std::unexpected("the local service refused the sign-in");
    }
    // back() is the token that this sign-in just issued.
    auto sealed = api::protect_token(local_->account()->issued_tokens().back());
    if (!sealed) return std::unexpected("cannot protect the token: " + sealed.error());
    // The token file lands in the work folder, which is now the current directory.
    std::ofstream(scratch_ / "work" / ".orvan_token", std::ios::binary) << *sealed;

    return mount();
}

std::expected<void, std::string> HeadlessConsole::mount() {
    // The old App is torn down before the new one is built, which lets restart remount on the same
    // token.
    driver_.reset();
    driver_.emplace([] { return reactive::component<App>(); });
    // A missing "layout" element is taken to mean that the console is not signed in.
    if (!driver_->find(query().cls("layout"))) return std::unexpected("the console did not start signed in");
    return {};
}

HeadlessConsole::~HeadlessConsole() {
    // The driver goes before the service stops, while its requests can still be answered.
    driver_.reset();
    service_.stop();
    std::error_code ignored;
    if (!previous_directory_.empty()) std::filesystem::current_path(previous_directory_, ignored);
    restore_environment("ORVAN_API", previous_api_);
    restore_environment("XDG_CONFIG_HOME", previous_config_);
    if (!scratch_.empty()) std::filesystem::remove_all(scratch_, ignored);
}

std::expected<PageSwitch, std::string> HeadlessConsole::open(std::string_view label) {
    auto& document = driver_->document();
    auto& executor = driver_->executor();
    const auto link = driver_->find(query().tag("a").cls("nav-link").text(std::string(label)));
    if (!link) return std::unexpected("no sidebar link " + std::string(label) + " on the page shown");

    PageSwitch result;
    // Counters are read before the click, so the results are this switch's deltas.
    const std::size_t batches_before = document.apply_calls();
    const std::size_t patches_before = document.patches_applied();
    const std::size_t requests_before = service_.request_count();

    const auto clicked = Clock::now();
    driver_->click(*link);
    auto last_work = Clock::now();
    result.click_ms = ms_between(clicked, last_work);

    // The answers come back as callbacks on the queue; the time between
    // them (the service, the loopback, the worker) is not the console's.
    const auto deadline = last_work + kPageLimit;
    // Each burst of ready work is drained and added to answer_ms; waiting only yields and is not
    // counted. For example, a 3 ms burst, a 40 ms wait, then a 2 ms burst give answer_ms 5 and a
    // total of about click_ms + 45.
    for (;;) {
        const auto started = Clock::now();
        if (executor.run_ready() > 0) {
            while (executor.run_ready() > 0) {
            }
            last_work = Clock::now();
            result.answer_ms += ms_between(started, last_work);
            continue;
        }
        // Nothing ready and nothing outstanding means the page is idle.
        if (executor.outstanding() == 0) break;
        if (started > deadline) return std::unexpected("the page " + std::string(label) + " did not settle");
        std::this_thread::yield();
    }
    // Ends at the last work that ran, not at the loop's exit, so trailing checks add nothing.
    result.total_ms = ms_between(clicked, last_work);

    result.batches = document.apply_calls() - batches_before;
    result.patches = document.patches_applied() - patches_before;
    result.requests = service_.request_count() - requests_before;
    result.nodes = document.node_count();
    if (const auto heading = driver_->find(query().tag("h1"))) result.title = driver_->text(*heading);
    if (const auto box = driver_->find(query().cls("error"))) result.error = driver_->text(*box);
    // True when the muted loading text is still on the page.
    result.still_loading = driver_->find(query().cls("muted").text("加载中…")).has_value();
    return result;
}

}  // namespace orvan::bench
