/*
 * Runs a real console window for the window benchmarks and measures it. prepare makes scratch
 * folders, a virtual display and the local service with a signed-in account and a sealed token,
 * then spawns the console and finds its window with xdotool. The console's log carries marks
 * (events, batches sent and applied, requests, answers, script results, page timings); read_marks
 * appends the new ones to marks_, and every waiting or measuring method scans marks_ from an index
 * taken before its action. evaluate passes a script through a file and SIGUSR2 and waits for its
 * result mark; open uses it to locate a link, clicks it and turns the marks after the click into a
 * WindowSwitch. The remaining functions read memory, CPU time and other WebKit processes from
 * /proc.
 */
#include "window_console.hpp"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "api/token/token_protection.hpp"
#include "e2e/window_environment.hpp"

namespace orvan::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Upper bounds for the first settled dashboard, for one switch to settle and for one evaluated
// script to answer.
constexpr auto kStartLimit = 60s;
constexpr auto kSwitchLimit = 30s;
constexpr auto kScriptLimit = 10s;
// An answer that changes nothing on the page: quiet after this long.
constexpr auto kAnswerWithoutBatch = 5s;
constexpr std::string_view kMarkPrefix = "orvan bench: ";
// Matched anywhere in a line, because the page's console message comes after a source prefix.
constexpr std::string_view kPageTimingPrefix = "CONSOLE LOG orvan bench: script ";

// Negative when to is earlier than from.
double ms_between(SteadyTime from, SteadyTime to) { return std::chrono::duration<double, std::milli>(to - from).count(); }

// The shim prints CLOCK_MONOTONIC, which is steady_clock's clock here.
SteadyTime from_seconds(double seconds) {
    // A mark's 12.5 seconds becomes a time point 12.5 s past the clock's epoch, so marks compare
    // directly with Clock::now() taken in this process.
    return SteadyTime(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
}

// The whole file as bytes; an unreadable file gives an empty string.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The link's centre on the page, after scrolling the sidebar to show it.
std::string link_script(std::string_view label) {
    // The label is quoted by dumping it as a JSON string, which is also a valid JavaScript string
    // literal, so quotes and CJK need no escaping by hand. A missing link yields null, which open
    // reports as no sidebar link.
    return "const link = [...document.querySelectorAll('a.nav-link')].find(a => a.textContent === " +
           nlohmann::json(std::string(label)).dump() +
           ");\n"
           "if (!link) return null;\n"
           "link.scrollIntoView({block: 'nearest'});\n"
           "const r = link.getBoundingClientRect();\n"
           "return {x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2)};\n";
}

// The shown page after a switch: the text of #main's h1 and of its first .error element, or empty
// strings when they are absent, and whether any .muted element still shows the loading text.
constexpr std::string_view kPageStateScript = R"js(
const heading = document.querySelector('#main h1');
const error = document.querySelector('#main .error');
const loading = [...document.querySelectorAll('#main .muted')].some(e => e.textContent === '加载中…');
return {title: heading ? heading.textContent : '', error: error ? error.textContent : '', loading};
)js";

}  // namespace

// On failure the unique_ptr destroys the console here, so the destructor cleans up whatever
// prepare had already started.
std::expected<std::unique_ptr<WindowConsole>, std::string> WindowConsole::start(Options options) {
    std::unique_ptr<WindowConsole> console(new WindowConsole(std::move(options)));
    if (auto prepared = console->prepare(); !prepared) return std::unexpected(prepared.error());
    return console;
}

std::expected<void, std::string> WindowConsole::prepare() {
    const auto& scratch = options_.scratch;
    for (const char* folder : {"work", "config", "data", "cache"}) std::filesystem::create_directories(scratch / folder);
    log_ = scratch / "console.log";
    // Set up before the console starts writing, so the first fresh lines include its start.
    log_lines_ = LogLines(log_);

    auto display = e2e::VirtualDisplay::start(scratch / "xvfb.log");
    if (!display) return std::unexpected(display.error());
    display_.emplace(std::move(*display));

    if (auto started = service_.start(); !started) return std::unexpected(started.error());
    local_ = service_.serve_local({.email = "bench@example.org", .password = "bench"});
    // The caller's routes are added before the console starts, so its first requests already see
    // them.
    if (options_.routes) options_.routes(service_, *local_);

    // Signed in as the console signs in, the token saved as it saves it.
    const auto answer = local_->account()->login({.method = "POST",
                                                  .target = "/api/auth/login",
                                                  .body = R"({"email":"bench@example.org","password":"bench"})"});
    // The sign-in counts only with status 200 and an issued token; the last token issued is the
    // one saved for the console.
    if (answer.status != 200 || local_->account()->issued_tokens().empty()) {
        return std::unexpected("the local service refused the sign-in");
    }
    ::setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    auto sealed = api::protect_token(local_->account()->issued_tokens().back());
    if (!sealed) return std::unexpected("cannot protect the token: " + sealed.error());
    // Written into the console's working directory, where it starts.
    std::ofstream(scratch / "work" / ".orvan_token", std::ios::binary) << *sealed;

    auto changes = e2e::window_environment(display_->name(), scratch);
    changes["LD_PRELOAD"] = ORVAN_WINDOW_TRACE;
    // The file evaluate rewrites before each SIGUSR2.
    changes["ORVAN_BENCH_SCRIPT"] = (scratch / "script.js").string();
    changes["ORVAN_BENCH_PAGE_TIMING"] = options_.page_timing ? "1" : "0";
    changes["ORVAN_API"] = service_.base_url();
    const auto environment = e2e::environment_with(changes);
    auto console = e2e::ChildProcess::spawn({.argv = {options_.console.string()},
                                             .environment = environment,
                                             .working_directory = scratch / "work",
                                             .output_file = log_});
    if (!console) return std::unexpected(console.error());
    console_.emplace(std::move(*console));

    // With no window manager the window sits where GTK put it; the page's
    // coordinates are relative to it.
    auto found = e2e::run_command({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^orvan-console$",
                                   "getwindowgeometry", "--shell"},
                                  e2e::environment_with({{"DISPLAY", display_->name()}}), kStartLimit);
    if (!found || !found->succeeded()) return std::unexpected("the console's window did not show; see " + log_.string());
    std::istringstream geometry(found->output);
    // xdotool's --shell output has lines such as "X=10"; these offsets are added to page
    // coordinates in open.
    for (std::string line; std::getline(geometry, line);) {
        if (line.starts_with("X=")) window_x_ = std::atoi(line.c_str() + 2);
        if (line.starts_with("Y=")) window_y_ = std::atoi(line.c_str() + 2);
    }

    // The dashboard with its status loaded, and then nothing for a while.
    if (auto quiet = wait_until_quiet(0, kStartLimit); !quiet) return quiet;
    // Without a single request, the dashboard's data did not come from this service.
    if (service_.request_count() == 0) return std::unexpected("the dashboard sent no request");
    return {};
}

// The helpers are listed while the console is still their ancestor. Then the console's group gets
// SIGTERM, with up to 10 s to exit before it is killed and reaped. After that, the listed helpers
// after the first entry get up to another 10 s to end.
WindowConsole::~WindowConsole() {
    if (console_) {
        const std::vector<pid_t> helpers = e2e::descendants(console_->pid());
        console_->signal_group(SIGTERM);
        (void)console_->wait_for_exit(10s);
        console_->kill_and_reap();
        const auto gone_by = Clock::now() + 10s;
        while (!std::all_of(helpers.begin() + 1, helpers.end(), e2e::process_ended) && Clock::now() < gone_by) {
            std::this_thread::sleep_for(20ms);
        }
        // WebKit helpers that have become children of this process are passed to process_ended,
        // with the result discarded.
        for (const pid_t child : e2e::children_of(::getpid())) {
            if (e2e::process_name(child).starts_with("WebKit")) (void)e2e::process_ended(child);
        }
    }
    service_.stop();
}

// Each new log line is parsed once and appended, so indices into marks_ taken earlier stay valid.
// Page-timing and result marks are stamped when they are read, because they carry no time of their
// own. Lines that match no pattern are dropped. Example: "batch sent 2048 bytes 12.5" after the
// prefix becomes a Sent mark of 2048 bytes at 12.5 s.
void WindowConsole::read_marks() {
    for (const std::string& whole : log_lines_.fresh()) {
        const std::string_view line = whole;
        // The page's own console line: "<source>: CONSOLE LOG orvan bench: script 1.00 ms, frame 9.00 ms".
        if (const auto timing = line.find(kPageTimingPrefix); timing != std::string_view::npos) {
            Mark mark{Mark::Kind::PageTiming, Clock::now(), 0, {}};
            const std::string rest(line.substr(timing + kPageTimingPrefix.size()));
            if (std::sscanf(rest.c_str(), "%lf ms, frame %lf ms", &mark.script_ms, &mark.frame_ms) == 2) {
                marks_.push_back(std::move(mark));
            }
            continue;
        }
        if (!line.starts_with(kMarkPrefix)) continue;
        const std::string rest(line.substr(kMarkPrefix.size()));
        double seconds = 0;
        long bytes = 0;
        if (std::sscanf(rest.c_str(), "event %lf", &seconds) == 1) {
            marks_.push_back({Mark::Kind::Event, from_seconds(seconds), 0, {}});
        } else if (std::sscanf(rest.c_str(), "batch sent %ld bytes %lf", &bytes, &seconds) == 2) {
            marks_.push_back({Mark::Kind::Sent, from_seconds(seconds), bytes, {}});
        } else if (std::sscanf(rest.c_str(), "batch applied %ld bytes %lf", &bytes, &seconds) == 2) {
            marks_.push_back({Mark::Kind::Applied, from_seconds(seconds), bytes, {}});
        } else if (std::sscanf(rest.c_str(), "request started %lf", &seconds) == 1) {
            marks_.push_back({Mark::Kind::RequestStarted, from_seconds(seconds), 0, {}});
        } else if (std::sscanf(rest.c_str(), "answer received %lf", &seconds) == 1) {
            marks_.push_back({Mark::Kind::AnswerReceived, from_seconds(seconds), 0, {}});
        } else if (rest.starts_with("result ")) {
            marks_.push_back({Mark::Kind::Result, Clock::now(), 0, rest.substr(7)});
        }
    }
}

// Polls the log every 2 ms and counts only marks from first_mark on. The latest activity is the
// newest non-result mark, so evaluate's answers never count as activity. Example: two requests and
// two answers, the last answer at 10.5 s and no batch sent after it. The wait then counts as
// answered only from 15.5 s on, and it still also needs the quiet time after the last mark.
std::expected<void, std::string> WindowConsole::wait_until_quiet(std::size_t first_mark, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        if (!console_->running()) return std::unexpected("the console ended; see " + log_.string());
        read_marks();
        std::size_t sent = 0, applied = 0, events = 0, timed = 0, requests = 0, answers = 0;
        SteadyTime last{}, last_sent{}, last_answer{};
        for (std::size_t i = first_mark; i < marks_.size(); ++i) {
            const Mark& mark = marks_[i];
            if (mark.kind == Mark::Kind::Sent) ++sent, last_sent = mark.at;
            if (mark.kind == Mark::Kind::Applied) ++applied;
            if (mark.kind == Mark::Kind::Event) ++events;
            if (mark.kind == Mark::Kind::PageTiming) ++timed;
            if (mark.kind == Mark::Kind::RequestStarted) ++requests;
            if (mark.kind == Mark::Kind::AnswerReceived) ++answers, last_answer = mark.at;
            if (mark.kind != Mark::Kind::Result) last = std::max(last, mark.at);
        }
        const auto now = Clock::now();
        // Something happened (a click that changes nothing leaves only its event).
        // Every batch ran and reached its next frame (a big one can take long to lay out).
        // An answer still out, or one read with no batch after it yet, is
        // work under way: a long list's render on a busy machine can take
        // longer than the quiet time.
        const bool timed_all = !options_.page_timing || timed >= applied;
        const bool answered = requests <= answers &&
                              (last_answer <= last_sent || now - last_answer >= kAnswerWithoutBatch);
        if (applied + events > 0 && applied >= sent && timed_all && answered && now - last >= options_.quiet) {
            return {};
        }
        // The settle test runs before the deadline check, so a window that settles on the last
        // poll still passes.
        if (now > deadline) return std::unexpected("the window did not settle; see " + log_.string());
        std::this_thread::sleep_for(2ms);
    }
}

// The script runs inside a function so it can use return. Its value is sent back with a fresh
// nonce, which tells this call's result from a late one from an earlier call. A result starting
// with an error fails the call, whatever its nonce. The value comes back re-serialized: a returned
// {x: 10, y: 20} arrives as {"nonce":3,"value":{"x":10,"y":20}} and is returned as
// {"x":10,"y":20}. A script returning undefined has no value key, and parsed["value"] then dumps
// as null.
std::expected<std::string, std::string> WindowConsole::evaluate(const std::string& script) {
    const int nonce = ++nonce_;
    const std::string wrapped = "(() => { const value = (() => {\n" + script + "\n})(); return JSON.stringify({nonce: " +
                                std::to_string(nonce) + ", value}); })()";
    std::ofstream(options_.scratch / "script.js", std::ios::binary | std::ios::trunc) << wrapped;
    read_marks();
    // Only marks read after the signal can be this script's answer.
    std::size_t looked = marks_.size();
    ::kill(console_->pid(), SIGUSR2);
    const std::string wanted = "{\"nonce\":" + std::to_string(nonce) + ",";
    const auto deadline = Clock::now() + kScriptLimit;
    for (;;) {
        read_marks();
        for (; looked < marks_.size(); ++looked) {
            const Mark& mark = marks_[looked];
            if (mark.kind != Mark::Kind::Result) continue;
            if (mark.text.starts_with("{\"error\"")) return std::unexpected("the page script failed: " + mark.text);
            if (!mark.text.starts_with(wanted)) continue;
            auto parsed = nlohmann::json::parse(mark.text, nullptr, false);
            if (parsed.is_discarded()) return std::unexpected("the page script gave no JSON");
            return parsed["value"].dump();
        }
        if (Clock::now() > deadline) return std::unexpected("the page script did not answer; see " + log_.string());
        std::this_thread::sleep_for(1ms);
    }
}

// Runs on the virtual display with a 30 s limit; a nonzero exit is reported through its wait
// status.
std::expected<void, std::string> WindowConsole::xdotool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "xdotool");
    auto done = e2e::run_command(std::move(arguments), e2e::environment_with({{"DISPLAY", display_->name()}}), 30s);
    if (!done) return std::unexpected(done.error());
    if (!done->succeeded()) return std::unexpected("xdotool: " + e2e::describe_wait_status(done->status));
    return {};
}

// The median of 11 timed getmouselocation runs (index 5 once sorted), which gives xdotool's own
// start-up cost. Any failed run gives -1.
double WindowConsole::xdotool_start_ms() {
    std::vector<double> runs;
    for (int run = 0; run < 11; ++run) {
        const auto started = Clock::now();
        if (!xdotool({"getmouselocation"})) return -1;
        runs.push_back(ms_between(started, Clock::now()));
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

std::expected<WindowSwitch, std::string> WindowConsole::open(std::string_view label) {
    auto position = evaluate(link_script(label));
    if (!position) return std::unexpected(position.error());
    const auto point = nlohmann::json::parse(*position, nullptr, false);
    if (!point.is_object()) return std::unexpected("no sidebar link " + std::string(label));
    // Window origin plus the link's centre on the page: a window at X=10 and a link at x=120 gives
    // a screen x of 130.
    const int x = window_x_ + point["x"].get<int>();
    const int y = window_y_ + point["y"].get<int>();
    // --sync waits for the pointer to move, for good when it is already
    // there (a link scrolled into the same place as the one before it).
    if (pointer_ != std::pair{x, y}) {
        if (auto moved = xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)}); !moved) {
            return std::unexpected(moved.error());
        }
        pointer_ = {x, y};
    }
    // The hover repaints the link; let it pass before the click.
    std::this_thread::sleep_for(50ms);

    // Marks from the hover are consumed here, so first_mark starts after them.
    read_marks();
    const std::size_t first_mark = marks_.size();
    const std::size_t requests_before = service_.request_count();
    const auto pressed = Clock::now();
    if (auto clicked = xdotool({"click", "1"}); !clicked) return std::unexpected(clicked.error());
    if (auto quiet = wait_until_quiet(first_mark, kSwitchLimit); !quiet) return std::unexpected(quiet.error());

    WindowSwitch result;
    std::optional<SteadyTime> event, first_batch, last_batch, last_sent, first_request, last_answer;
    for (std::size_t i = first_mark; i < marks_.size(); ++i) {
        const Mark& mark = marks_[i];
        // Marks stay ignored until the first event at or after the press; from that event on,
        // every later mark is counted.
        if (mark.kind == Mark::Kind::Event && !event && mark.at >= pressed) event = mark.at;
        if (!event) continue;
        if (mark.kind == Mark::Kind::Sent) {
            last_sent = mark.at;
            result.bytes += mark.bytes;
            result.largest_batch = std::max(result.largest_batch, mark.bytes);
        }
        if (mark.kind == Mark::Kind::Applied) {
            ++result.batches;
            if (!first_batch) first_batch = mark.at;
            last_batch = mark.at;
        }
        if (mark.kind == Mark::Kind::PageTiming) {
            result.script_ms = mark.script_ms;
            result.next_frame_ms = mark.frame_ms;
        }
        if (mark.kind == Mark::Kind::RequestStarted && !first_request) first_request = mark.at;
        if (mark.kind == Mark::Kind::AnswerReceived) last_answer = mark.at;
    }
    if (!event || !last_batch) return std::unexpected("the click on " + std::string(label) + " changed nothing");
    // Example with times in ms after the event: first request 2, last answer 12, last batch sent
    // 15, first and last batch applied 18. That gives frame and content 18, request 2, network 10,
    // answer 6, host 3 (from the last answer, or from the event when there was none) and web view
    // 3. input and from_xdotool start at the press instead.
    result.input_ms = ms_between(pressed, *event);
    result.frame_ms = ms_between(*event, *first_batch);
    result.content_ms = ms_between(*event, *last_batch);
    result.from_xdotool_ms = ms_between(pressed, *last_batch);
    result.requests = service_.request_count() - requests_before;
    if (first_request && last_answer) {
        result.request_ms = ms_between(*event, *first_request);
        result.network_ms = ms_between(*first_request, *last_answer);
        result.answer_ms = ms_between(*last_answer, *last_batch);
    }
    result.host_ms = ms_between(last_answer.value_or(*event), *last_sent);
    result.web_view_ms = ms_between(*last_sent, *last_batch);

    // Read after the switch has settled; a non-object answer leaves the title, error and loading
    // fields at their defaults.
    auto state = evaluate(std::string(kPageStateScript));
    if (!state) return std::unexpected(state.error());
    const auto shown = nlohmann::json::parse(*state, nullptr, false);
    if (shown.is_object()) {
        result.title = shown.value("title", "");
        result.error = shown.value("error", "");
        result.still_loading = shown.value("loading", false);
    }
    return result;
}

// Sums Pss over /proc/<pid>/smaps by the kind of mapping. private_kb adds Private_Clean and
// Private_Dirty; both prefixes are 14 characters long. A line is a mapping's header only if a '-'
// comes before its first space. Field lines such as "Anonymous:" or "FilePmdMapped:" also start
// with a hex letter, but contain no '-'. Paths such as "[stack]" or "[vdso]" fall into other_kb.
MemoryKinds memory_kinds(pid_t pid) {
    MemoryKinds kinds;
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    std::string mapping;
    for (std::string line; std::getline(smaps, line);) {
        // A mapping's line: "start-end perms offset dev inode [path]"; then its fields.
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < line.find(' ')) {
            std::istringstream fields(line);
            std::string range, perms, offset, device, inode;
            fields >> range >> perms >> offset >> device >> inode;
            // A mapping with no path leaves the stream at its end: getline
            // fails there and would keep the previous mapping's name.
            mapping.clear();
            std::getline(fields >> std::ws, mapping);
            continue;
        }
        if (line.starts_with("Private_Clean:") || line.starts_with("Private_Dirty:")) {
            kinds.private_kb += std::atol(line.c_str() + 14);
            continue;
        }
        if (!line.starts_with("Pss:")) continue;
        const long kb = std::atol(line.c_str() + 4);
        if (mapping.empty() || mapping == "[heap]" || mapping.starts_with("[anon")) {
            kinds.anonymous_kb += kb;
        } else if (mapping.starts_with("/memfd:") || mapping.starts_with("/dev/shm") || mapping.starts_with("/SYSV")) {
            kinds.shared_kb += kb;
        } else if (mapping.find("/fonts/") != std::string::npos) {
            kinds.fonts_kb += kb;
        } else if (mapping.starts_with("/")) {
            kinds.files_kb += kb;
        } else {
            kinds.other_kb += kb;
        }
    }
    return kinds;
}

namespace {

// User and system time of the process so far, in clock ticks (fields 14 and 15 of stat).
long cpu_ticks(pid_t pid) {
    // Fields are read from after the last ')', because the command name can hold spaces and
    // parentheses. The +2 skips ") ", so the first field read is number 3, the state. An
    // unreadable stat gives 0.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long user = 0, system = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14) user = std::atol(field.c_str());
        if (number == 15) system = std::atol(field.c_str());
    }
    return user + system;
}

}  // namespace

// Tick totals over the same list of processes before and after the span, as a percent of one CPU.
// Example: 50 ticks over 1 s at 100 ticks per second is 50%; several busy processes can add up to
// more than 100.
double WindowConsole::idle_cpu_percent(std::chrono::milliseconds span) const {
    const auto processes = tree();
    long before = 0, after = 0;
    for (const auto& process : processes) before += cpu_ticks(process.pid);
    const auto started = Clock::now();
    std::this_thread::sleep_for(span);
    for (const auto& process : processes) after += cpu_ticks(process.pid);
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    return 100.0 * static_cast<double>(after - before) / static_cast<double>(::sysconf(_SC_CLK_TCK)) / seconds;
}

// The sum of the Pss figures tree() reports for the console's processes.
long WindowConsole::tree_pss_kb() const {
    long total = 0;
    for (const auto& process : tree()) total += process.pss_kb;
    return total;
}

// Counts the processes on the machine that map libwebkit2gtk-4.1, leaving out this process and the
// console's tree. Non-numeric /proc entries are skipped, and an unreadable maps file reads as
// empty, so that process is not counted.
int WindowConsole::other_webkit_processes() const {
    const auto mine = tree();
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::stoi(name);
        if (pid == ::getpid()) continue;
        if (std::any_of(mine.begin(), mine.end(), [&](const auto& process) { return process.pid == pid; })) continue;
        if (read_text(entry.path() / "maps").find("libwebkit2gtk-4.1.so") != std::string::npos) ++count;
    }
    return count;
}

}  // namespace orvan::bench
