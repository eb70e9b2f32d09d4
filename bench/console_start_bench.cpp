// Start-up cost of the real console under a virtual display, signed in with a
// saved (protected) token against the local service on 127.0.0.1, side by side
// with the trivial demo window (tests/webview/window_demo.cpp) started in the
// same run, one after the other:
//   - first request: from starting the process to the service receiving the
//     dashboard's GET /api/kernel/status;
//   - first patch: to the first patch batch applied in the web view (the
//     window host's ORVAN_TRACE_STARTUP=1 mark), with the page load mark;
//   - tiles painted: to the dashboard's tiles shown with the service's
//     values in them and the next animation frame run (the preload
//     console_start_shim.cpp marks it);
//   - PSS of the whole process tree (the console, WebKitWebProcess,
//     WebKitNetworkProcess) once the dashboard shows, and its anonymous part
//     (the heaps), which other WebKit programs running do not move;
//   - the demo window's first patch: the reference, since the machine's own
//     speed moves every figure.
// Medians over repeated starts; the first start (fresh web view folders) is
// shown on its own line. Not a test: it only prints. ORVAN_BENCH_KEEP=1
// keeps the scratch folder with each start's log.
//
//   build/default/bench/console_start_bench [--runs 10] [--settle-ms 1000] [--console PATH] [--demo PATH]
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "api/token/token_protection.hpp"
#include "e2e/child_process.hpp"
#include "e2e/process_tree.hpp"
#include "e2e/virtual_display.hpp"
#include "e2e/window_environment.hpp"
#include "local_service/server.hpp"
#include "scratch_folder.hpp"

namespace {

using namespace std::chrono_literals;
using orvan::e2e::ChildProcess;
using orvan::local_service::RecordedRequest;
using Clock = std::chrono::steady_clock;

constexpr double kRequestTargetMs = 400;
constexpr double kPatchTargetMs = 350;
constexpr double kPssTargetMb = 160;
constexpr auto kRunLimit = 60s;
// A value of the local service's kernel status that only its tile shows.
constexpr const char* kStatusText = "linux-x86_64";

struct Options {
    int runs = 10;
    std::chrono::milliseconds settle{1000};
    std::string console = ORVAN_BINARY_DIR "/src/main/orvan-console";
    std::string demo = ORVAN_BINARY_DIR "/tests/webview/orvan-window-demo";
};

struct Sample {
    double first_request_ms = 0;
    double page_loaded_ms = 0;
    double first_patch_ms = 0;
    double tiles_painted_ms = 0;
    double pss_mb = 0;
    double anonymous_mb = 0;
    double demo_first_patch_ms = 0;
    std::vector<orvan::e2e::ProcessMemory> tree;
    int other_webkit_processes = 0;  // running elsewhere while PSS was read
};

double wall_clock_seconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The wall clock of the first line starting with `prefix` ("… (clock 1718000000.123456)").
std::optional<double> mark_clock(const std::string& log, std::string_view prefix) {
    const auto line = log.find(prefix);
    if (line == std::string::npos) return std::nullopt;
    const auto clock = log.find("(clock ", line);
    const auto end = log.find('\n', line);
    if (clock == std::string::npos || end == std::string::npos || clock > end) return std::nullopt;
    return std::strtod(log.c_str() + clock + 7, nullptr);
}

std::optional<double> startup_mark(const std::string& log, std::string_view event) {
    return mark_clock(log, "orvan startup: " + std::string(event) + " ");
}

// Processes outside `tree` that map WebKit's library (other WebKit programs
// and their helpers): they share its pages with the measured ones and make
// their PSS look smaller.
int count_other_webkit_processes(const std::vector<orvan::e2e::ProcessMemory>& tree) {
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::stoi(name);
        if (std::any_of(tree.begin(), tree.end(), [&](const auto& process) { return process.pid == pid; })) continue;
        if (read_text(entry.path() / "maps").find("libwebkit2gtk-4.1.so") != std::string::npos) ++count;
    }
    return count;
}

// The anonymous part of the process's PSS (its heaps, JavaScript's included), in kB.
long anonymous_pss_kb(pid_t pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(rollup, line);) {
        if (line.starts_with("Pss_Anon:")) return std::atol(line.c_str() + 9);
    }
    return 0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    if (n == 0) return 0;
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view flag = argv[i];
        const char* value = argv[i + 1];
        if (flag == "--runs") {
            options.runs = std::atoi(value);
        } else if (flag == "--settle-ms") {
            options.settle = std::chrono::milliseconds(std::atoi(value));
        } else if (flag == "--console") {
            options.console = value;
        } else if (flag == "--demo") {
            options.demo = value;
        } else {
            return std::nullopt;
        }
    }
    if (argc % 2 == 0 || options.runs <= 0) return std::nullopt;
    // The programs start in a folder of their own.
    options.console = std::filesystem::absolute(options.console).string();
    options.demo = std::filesystem::absolute(options.demo).string();
    return options;
}

// The end of a log, for a run that failed.
std::string log_tail(const std::filesystem::path& log) {
    const std::string text = read_text(log);
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

class Bench {
public:
    Bench(Options options, std::filesystem::path scratch) : options_(std::move(options)), scratch_(std::move(scratch)) {}

    bool prepare() {
        for (const char* folder : {"work", "config", "data", "cache"}) std::filesystem::create_directories(scratch_ / folder);
        auto display = orvan::e2e::VirtualDisplay::start(scratch_ / "xvfb.log");
        if (!display) return fail(display.error());
        display_.emplace(std::move(*display));

        auto account = service_.serve_account({.email = "bench@example.org", .password = "bench"});
        // Notes when the dashboard's request arrives, then answers as the account does.
        service_.on("GET", "/api/kernel/status", [this, account](const RecordedRequest& request) {
            {
                std::lock_guard lock(mutex_);
                if (!status_arrived_) status_arrived_ = Clock::now();
            }
            return account->kernel_status(request);
        });
        if (auto started = service_.start(); !started) return fail(started.error());

        // A sign-in as the console makes it, and the token saved as the console
        // saves it, under this run's own configuration folder.
        const auto answer = account->login({.method = "POST",
                                            .target = "/api/auth/login",
                                            .body = R"({"email":"bench@example.org","password":"bench"})"});
        if (answer.status != 200 || account->issued_tokens().empty()) return fail("the local service refused the sign-in");
        ::setenv("XDG_CONFIG_HOME", (scratch_ / "config").c_str(), 1);
        auto sealed = orvan::api::protect_token(account->issued_tokens().back());
        if (!sealed) return fail("cannot protect the token: " + sealed.error());
        std::ofstream(scratch_ / "work" / ".orvan_token", std::ios::binary) << *sealed;
        return true;
    }

    // One start of the console, then one of the demo window.
    std::optional<Sample> run_once(int run) {
        Sample sample;
        if (!run_console(run, sample) || !run_demo(run, sample)) return std::nullopt;
        return sample;
    }

private:
    std::vector<std::string> environment(std::initializer_list<std::pair<const std::string, std::optional<std::string>>> extra) const {
        auto changes = orvan::e2e::window_environment(display_->name(), scratch_);
        changes["ORVAN_TRACE_STARTUP"] = "1";
        for (const auto& [name, value] : extra) changes[name] = value;
        return orvan::e2e::environment_with(changes);
    }

    bool run_console(int run, Sample& sample) {
        {
            std::lock_guard lock(mutex_);
            status_arrived_.reset();
        }
        const auto log = scratch_ / ("console-" + std::to_string(run) + ".log");
        const double wall_start = wall_clock_seconds();
        const auto start = Clock::now();
        auto console = ChildProcess::spawn({.argv = {options_.console},
                                            .environment = environment({
                                                {"ORVAN_API", service_.base_url()},
                                                {"LD_PRELOAD", ORVAN_CONSOLE_START_TRACE},
                                                {"ORVAN_BENCH_PAINTED_TEXT", kStatusText},
                                            }),
                                            .working_directory = scratch_ / "work",
                                            .output_file = log});
        if (!console) return fail_run(run, console.error());

        // The request, the first patch and the painted tiles, in whichever order they come.
        std::optional<Clock::time_point> arrived;
        std::optional<double> patch_clock, painted_clock;
        const auto deadline = start + kRunLimit;
        while (!arrived || !patch_clock || !painted_clock) {
            if (Clock::now() > deadline) {
                return fail_run(run, "the console did not request its status, patch and paint it within 60 s:\n" +
                                         log_tail(log));
            }
            if (!console->running()) return fail_run(run, "the console ended early:\n" + log_tail(log));
            {
                std::lock_guard lock(mutex_);
                arrived = status_arrived_;
            }
            const std::string text = read_text(log);
            if (!patch_clock) patch_clock = startup_mark(text, "first patch applied");
            if (!painted_clock) painted_clock = mark_clock(text, "orvan bench: text painted ");
            std::this_thread::sleep_for(2ms);
        }

        sample.first_request_ms = std::chrono::duration<double, std::milli>(*arrived - start).count();
        sample.first_patch_ms = (*patch_clock - wall_start) * 1000;
        sample.tiles_painted_ms = (*painted_clock - wall_start) * 1000;
        if (const auto loaded = startup_mark(read_text(log), "page loaded")) sample.page_loaded_ms = (*loaded - wall_start) * 1000;

        // The settle time lets the web process finish its work and the helpers calm down.
        std::this_thread::sleep_for(options_.settle);
        sample.tree = orvan::e2e::process_tree(console->pid());
        long total = 0;
        long anonymous = 0;
        for (const auto& process : sample.tree) {
            total += process.pss_kb;
            anonymous += anonymous_pss_kb(process.pid);
        }
        sample.pss_mb = static_cast<double>(total) / 1024;
        sample.anonymous_mb = static_cast<double>(anonymous) / 1024;
        sample.other_webkit_processes = count_other_webkit_processes(sample.tree);
        end(*console);
        return true;
    }

    bool run_demo(int run, Sample& sample) {
        const auto log = scratch_ / ("demo-" + std::to_string(run) + ".log");
        const double wall_start = wall_clock_seconds();
        const auto start = Clock::now();
        auto demo = ChildProcess::spawn({.argv = {options_.demo},
                                         .environment = environment({}),
                                         .working_directory = scratch_ / "work",
                                         .output_file = log});
        if (!demo) return fail_run(run, demo.error());
        std::optional<double> patch_clock;
        while (!patch_clock) {
            if (Clock::now() > start + kRunLimit) return fail_run(run, "the demo window did not patch within 60 s:\n" + log_tail(log));
            if (!demo->running()) return fail_run(run, "the demo window ended early:\n" + log_tail(log));
            patch_clock = startup_mark(read_text(log), "first patch applied");
            std::this_thread::sleep_for(2ms);
        }
        sample.demo_first_patch_ms = (*patch_clock - wall_start) * 1000;
        end(*demo);
        return true;
    }

    // Ended, helpers included, before the next start, so that no pages are shared with it.
    static void end(ChildProcess& program) {
        std::vector<pid_t> helpers = orvan::e2e::descendants(program.pid());
        program.signal_group(SIGTERM);
        (void)program.wait_for_exit(10s);
        program.kill_and_reap();
        const auto gone_by = Clock::now() + 10s;
        while (!std::all_of(helpers.begin() + 1, helpers.end(), orvan::e2e::process_ended) && Clock::now() < gone_by) {
            std::this_thread::sleep_for(20ms);
        }
        // A helper that ended as the program went may be ours to reap only now.
        for (const pid_t child : orvan::e2e::children_of(::getpid())) {
            if (orvan::e2e::process_name(child).starts_with("WebKit")) (void)orvan::e2e::process_ended(child);
        }
    }

    bool fail(const std::string& why) {
        std::fprintf(stderr, "console_start_bench: %s\n", why.c_str());
        return false;
    }
    bool fail_run(int run, const std::string& why) {
        std::fprintf(stderr, "console_start_bench: run %d: %s\n", run, why.c_str());
        return false;
    }

    Options options_;
    std::filesystem::path scratch_;
    std::optional<orvan::e2e::VirtualDisplay> display_;
    orvan::local_service::Server service_;
    std::mutex mutex_;
    std::optional<Clock::time_point> status_arrived_;
};

void print_summary(const std::vector<Sample>& samples) {
    std::vector<double> request, loaded, patch, painted, pss, pss_alone, anonymous, demo, share;
    for (const auto& sample : samples) {
        request.push_back(sample.first_request_ms);
        loaded.push_back(sample.page_loaded_ms);
        patch.push_back(sample.first_patch_ms);
        painted.push_back(sample.tiles_painted_ms);
        pss.push_back(sample.pss_mb);
        anonymous.push_back(sample.anonymous_mb);
        demo.push_back(sample.demo_first_patch_ms);
        share.push_back(sample.first_request_ms / sample.first_patch_ms);
        if (sample.other_webkit_processes == 0) pss_alone.push_back(sample.pss_mb);
    }
    // Runs that shared WebKit's pages with another program understate PSS.
    const bool shared = pss_alone.empty();
    const double memory = median(shared ? pss : pss_alone);
    const Sample& first = samples.front();
    std::printf("first run (fresh web view folders): first request %.1f ms, first patch %.1f ms, tiles painted %.1f ms, "
                "PSS %.1f MB; demo first patch %.1f ms\n",
                first.first_request_ms, first.first_patch_ms, first.tiles_painted_ms, first.pss_mb,
                first.demo_first_patch_ms);
    std::printf("median of %zu runs:\n", samples.size());
    std::printf("  first request         %6.1f ms (target < %.0f)%s\n", median(request), kRequestTargetMs,
                median(request) < kRequestTargetMs ? "" : "  MISSED");
    std::printf("  page loaded           %6.1f ms\n", median(loaded));
    std::printf("  first patch           %6.1f ms (target < %.0f)%s\n", median(patch), kPatchTargetMs,
                median(patch) < kPatchTargetMs ? "" : "  MISSED");
    // The console renders once its page has loaded, so the request follows the load.
    std::printf("  first request / first patch %4.0f %% (each run's own)\n", median(share) * 100);
    std::printf("  tiles painted         %6.1f ms (%+.1f ms after the first patch)\n", median(painted),
                median(painted) - median(patch));
    std::printf("  demo first patch      %6.1f ms (the reference; console first patch %+.1f ms, tiles painted %+.1f ms)\n",
                median(demo), median(patch) - median(demo), median(painted) - median(demo));
    std::printf("  PSS of the tree       %6.1f MB (target < %.0f)%s, %s\n", memory, kPssTargetMb,
                memory < kPssTargetMb ? "" : "  MISSED",
                shared ? "every run shared pages with other WebKit programs: understated"
                       : ("over the " + std::to_string(pss_alone.size()) + " runs with no other WebKit program").c_str());
    std::printf("  anonymous PSS         %6.1f MB (the heaps: other WebKit programs do not move it)\n", median(anonymous));
}

}  // namespace

// Every start in turn, each one printed, then the medians.
int run_starts(const Options& options, const std::filesystem::path& scratch) {
    Bench bench(options, scratch);
    if (!bench.prepare()) return 1;
    int status = 0;
    std::vector<Sample> samples;
    for (int run = 1; run <= options.runs; ++run) {
        auto sample = bench.run_once(run);
        if (!sample) {
            status = 1;
            break;
        }
        std::string split;
        for (const auto& process : sample->tree) {
            split += (split.empty() ? "" : ", ") + process.name + " " +
                     std::to_string(static_cast<int>(static_cast<double>(process.pss_kb) / 1024 + 0.5));
        }
        if (sample->other_webkit_processes > 0) {
            split += "; " + std::to_string(sample->other_webkit_processes) + " other WebKit processes ran";
        }
        std::printf("run %2d: first request %6.1f ms, page loaded %6.1f ms, first patch %6.1f ms, "
                    "tiles painted %6.1f ms, PSS %6.1f MB, anonymous %5.1f MB (%s); demo first patch %6.1f ms\n",
                    run, sample->first_request_ms, sample->page_loaded_ms, sample->first_patch_ms,
                    sample->tiles_painted_ms, sample->pss_mb, sample->anonymous_mb, split.c_str(),
                    sample->demo_first_patch_ms);
        std::fflush(stdout);
        samples.push_back(std::move(*sample));
    }
    if (!samples.empty()) print_summary(samples);
    return status;
}

int main(int argc, char** argv) {
    const auto options = parse(argc, argv);
    if (!options) {
        std::fputs("usage: console_start_bench [--runs N] [--settle-ms MS] [--console PATH] [--demo PATH]\n", stderr);
        return 2;
    }
    for (const auto& [program, target] : {std::pair{options->console, "orvan-console"},
                                          std::pair{options->demo, "orvan-window-demo"}}) {
        if (::access(program.c_str(), X_OK) != 0) {
            std::fprintf(stderr, "console_start_bench: no program at %s (build the %s target)\n", program.c_str(),
                         target);
            return 1;
        }
    }

    return orvan::bench::with_scratch_folder("console_start_bench", "orvan-console-start",
                                             [&](const std::filesystem::path& scratch) { return run_starts(*options, scratch); });
}
