// The real console binary in a virtual display of its own, signed in against
// the local service in this process, clicked with xdotool: for the window
// benchmarks of page switches, lists and memory.
//
//   auto console = WindowConsole::start({.scratch = folder}); // the dashboard shown, quiet
//   auto opened = (*console)->open("追溯 / 审计");             // click, then wait until quiet
//   opened->content_ms;                                      // click received -> last batch applied
//   long kb = (*console)->tree_pss_kb();
//
// The console runs with window_trace_shim.cpp preloaded, which marks each
// message from the page, each request and answer, and each patch batch
// applied in the web view (see there). A switch is over once every batch
// has run and nothing new came for the quiet time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/child_process.hpp"
#include "e2e/process_tree.hpp"
#include "e2e/virtual_display.hpp"
#include "local_service/server.hpp"
#include "log_lines.hpp"

namespace orvan::bench {

using SteadyTime = std::chrono::steady_clock::time_point;

struct WindowSwitch {
    double input_ms = 0;    // xdotool started -> the host received the click
    double frame_ms = 0;    // click received -> first batch applied (the new page, loading)
    double content_ms = 0;  // click received -> last batch applied (its loaded content)
    double from_xdotool_ms = 0;         // xdotool started -> last batch applied
    std::optional<double> request_ms;   // click received -> the first request handed to libcurl
    std::optional<double> network_ms;   // that -> the last answer read (the service and the loopback)
    std::optional<double> answer_ms;    // the last answer read -> last batch applied
    double host_ms = 0;      // the last answer read (or the click) -> the last batch handed to the web view
    double web_view_ms = 0;  // the last batch handed over -> applied there
    double script_ms = 0;      // of which the last batch's own run in the page (1 ms steps)
    double next_frame_ms = 0;  // the last batch's start -> the page's next animation frame
    std::size_t batches = 0;
    std::size_t requests = 0;
    long bytes = 0;          // of every batch's script
    long largest_batch = 0;  // bytes
    // What the page shows afterwards, read from the web view.
    std::string title;
    std::string error;
    bool still_loading = false;

    // From xdotool to the content, the time the answers were out left out.
    [[nodiscard]] double without_network_ms() const { return from_xdotool_ms - network_ms.value_or(0); }
};

// Proportional set size of one process by the kind of memory it maps, and
// the part no other process maps. Both shift for file-backed pages when
// other programs mapping the same files start or end; anonymous memory
// (the heaps) does not.
struct MemoryKinds {
    long private_kb = 0;
    long anonymous_kb = 0;  // the heaps, JavaScript's included
    long shared_kb = 0;     // memfd and shared memory (the web view's surfaces)
    long fonts_kb = 0;      // font files
    long files_kb = 0;      // libraries and the other files mapped
    long other_kb = 0;      // stacks and the rest
};
[[nodiscard]] MemoryKinds memory_kinds(pid_t pid);

class WindowConsole {
public:
    using Routes = std::function<void(local_service::Server&, local_service::LocalService&)>;
    struct Options {
        std::filesystem::path console = ORVAN_CONSOLE_BINARY;
        std::filesystem::path scratch;  // an empty folder of the caller's
        Routes routes;
        std::chrono::milliseconds quiet{300};
        // The page's own timing of each batch (script, to frame): two small
        // scripts more around each batch.
        bool page_timing = true;
    };

    [[nodiscard]] static std::expected<std::unique_ptr<WindowConsole>, std::string> start(Options options);
    ~WindowConsole();
    WindowConsole(const WindowConsole&) = delete;
    WindowConsole& operator=(const WindowConsole&) = delete;

    // Brings the sidebar link into view, points at it, clicks it and waits
    // until the page is quiet.
    [[nodiscard]] std::expected<WindowSwitch, std::string> open(std::string_view label);

    // The median time of an xdotool run that does nothing (its start, its
    // connection to the display, its end), for the input figure.
    [[nodiscard]] double xdotool_start_ms();

    // Runs a script in the page (untimed) and gives its result, a string.
    [[nodiscard]] std::expected<std::string, std::string> evaluate(const std::string& script);

    [[nodiscard]] std::vector<e2e::ProcessMemory> tree() const { return e2e::process_tree(console_->pid()); }
    [[nodiscard]] long tree_pss_kb() const;
    // The tree's processor time over `span` of doing nothing, in percent of one core.
    [[nodiscard]] double idle_cpu_percent(std::chrono::milliseconds span) const;
    // Processes outside the tree that map WebKit's library: they share its
    // pages and make the tree's PSS look smaller.
    [[nodiscard]] int other_webkit_processes() const;

    local_service::Server& service() { return service_; }
    [[nodiscard]] const std::filesystem::path& log_file() const { return log_; }

private:
    struct Mark {
        enum class Kind { Event, Sent, Applied, RequestStarted, AnswerReceived, PageTiming, Result } kind;
        SteadyTime at;
        long bytes = 0;
        std::string text;
        double script_ms = 0;  // PageTiming
        double frame_ms = 0;
    };

    explicit WindowConsole(Options options) : options_(std::move(options)) {}
    [[nodiscard]] std::expected<void, std::string> prepare();
    [[nodiscard]] std::expected<void, std::string> wait_until_quiet(std::size_t first_mark, std::chrono::milliseconds limit);
    void read_marks();
    [[nodiscard]] std::expected<void, std::string> xdotool(std::vector<std::string> arguments);

    Options options_;
    std::filesystem::path log_;
    std::optional<e2e::VirtualDisplay> display_;
    local_service::Server service_;
    std::shared_ptr<local_service::LocalService> local_;
    std::optional<e2e::ChildProcess> console_;
    int window_x_ = 0;
    int window_y_ = 0;
    // Where the last move left the pointer: nothing else moves it on a display of our own.
    std::optional<std::pair<int, int>> pointer_;

    LogLines log_lines_;
    std::vector<Mark> marks_;
    int nonce_ = 0;
};

}  // namespace orvan::bench
