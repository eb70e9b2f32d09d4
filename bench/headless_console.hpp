// The console's whole tree (App) on the headless test driver, signed in
// against the local service in this process, driven through its sidebar the
// way an operator clicks it. For the benchmarks of page switches and lists.
//
//   auto console = HeadlessConsole::start();            // on the dashboard, loaded
//   auto opened = (*console)->open("追溯 / 审计");        // click, then run until the page is idle
//   opened->main_thread_ms();                           // the click's and the answer's work
//
// The service is real HTTP on 127.0.0.1; the driver's queue is run by hand
// so that the main thread's work is timed apart from the wait for the
// service. The working directory and XDG_CONFIG_HOME point at a scratch
// folder while the object lives.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "local_service/server.hpp"
#include "platform/reactive_testing/test_driver.hpp"

namespace orvan::bench {

struct PageSwitch {
    double click_ms = 0;   // the click: route change, old page gone, new page with its loads started
    double answer_ms = 0;  // everything run after the answers came: parse, render, diff, patch
    double total_ms = 0;   // click to the last work done, the wait for the service included
    std::size_t batches = 0;
    std::size_t patches = 0;
    std::size_t requests = 0;
    std::size_t nodes = 0;  // in the document afterwards
    std::string title;      // the page's first h1
    std::string error;      // the first error box's text, empty when none shows
    bool still_loading = false;

    [[nodiscard]] double main_thread_ms() const { return click_ms + answer_ms; }
};

class HeadlessConsole {
public:
    // Scripted routes added after the local service, so that they answer first.
    using Routes = std::function<void(local_service::Server&, local_service::LocalService&)>;

    [[nodiscard]] static std::expected<std::unique_ptr<HeadlessConsole>, std::string> start(const Routes& routes = {});
    ~HeadlessConsole();
    HeadlessConsole(const HeadlessConsole&) = delete;
    HeadlessConsole& operator=(const HeadlessConsole&) = delete;

    // Clicks the sidebar link with this label and runs the queue until the
    // page is idle (no work queued, none out).
    [[nodiscard]] std::expected<PageSwitch, std::string> open(std::string_view label);

    // The console started again (App mounted afresh, on the dashboard, loaded)
    // against the same service and token: the way off a page without the sidebar.
    [[nodiscard]] std::expected<void, std::string> restart() { return mount(); }

    reactive::TestDriver& driver() { return *driver_; }
    local_service::Server& service() { return service_; }

private:
    HeadlessConsole() = default;
    [[nodiscard]] std::expected<void, std::string> prepare(const Routes& routes);
    [[nodiscard]] std::expected<void, std::string> mount();

    std::filesystem::path scratch_;
    std::filesystem::path previous_directory_;
    std::optional<std::string> previous_api_;
    std::optional<std::string> previous_config_;
    local_service::Server service_;
    std::shared_ptr<local_service::LocalService> local_;
    std::optional<reactive::TestDriver> driver_;  // after the service: it goes first
};

}  // namespace orvan::bench
