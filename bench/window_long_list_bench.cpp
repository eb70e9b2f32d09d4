// Long lists in the real window: the console binary under a virtual display
// of its own, signed in against the local service in this process, its audit
// trail and orders answered by scripted routes in front of it, the sidebar
// clicked with xdotool. For each list: loads from Backups timed as
// window_page_switch_bench times a switch, the largest patch batch, and the
// PSS of the whole tree (the console and WebKit's processes) with the list
// shown against the dashboard before and after. Then, for the lists of
// 5,000, the two targets: the tree's anonymous memory (its heaps, which
// other WebKit programs do not move) with the list shown over the dashboard
// at start, and the time from the list's answer read to its batch applied.
// Beside the console, interleaved with its loads of 5,000 audit entries, the
// reference: plain_table_program, a minimal WebKit page of its own started
// the same way under a display of its own, fed the same answer and building
// the same table with createElement/textContent; and the same answer on the
// headless driver for the host's share. The ratios to both come last.
// Not a test: it only prints. Other builds and WebKit programs on the machine
// change both figures: compare within one run.
//
//   build/default/bench/window_long_list_bench [--runs 5] [--settle-ms 2000] [--page-timing 0]
#include <sys/prctl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench_figures.hpp"
#include "e2e/child_process.hpp"
#include "e2e/virtual_display.hpp"
#include "e2e/window_environment.hpp"
#include "headless_console.hpp"
#include "list_routes.hpp"
#include "local_service/answer.hpp"
#include "scratch_folder.hpp"
#include "window_console.hpp"

namespace {

using orvan::bench::figures_of;
using orvan::bench::ListRoutes;
using orvan::bench::WindowConsole;
using orvan::bench::WindowSwitch;

// Times the console's long lists in a real window against a minimal WebKit page, and prints the
// figures. run first takes the headless driver's figure for the 5,000-entry audit answer. It then
// starts a WindowConsole whose routes come from one shared ListRoutes, whose counts each Case sets
// before its loads, and a PlainTable fed the same audit body. Each case opens Backups, then the
// list, runs + 1 times and keeps all but the first; after each kept 5,000-entry audit load the
// reference rebuilds its table. Memory is read after a settle sleep, against readings taken once
// at start, and the verdicts and ratios print last.
constexpr std::string_view kAudit = "追溯 / 审计";
constexpr std::string_view kOrders = "订单";
constexpr std::string_view kBackups = "备份 / 验证";
constexpr std::string_view kDashboard = "仪表盘";
// The two targets that orvan::bench::verdict checks against: anonymous memory added over the
// dashboard at start in MB, and the answer read to the batch applied in ms.
constexpr double kAddedTargetMb = 30;
constexpr double kAppliedTargetMs = 300;

struct Case {
    const char* name;
    std::string_view label;
    int audit_entries;  // 0: the local service's own
    int orders;
    // Only cases with this set get a Verdict line; the reference comparison is chosen separately
    // by audit_entries == 5000, so the Orders case has targets but no reference.
    bool against_targets = false;
};

// The cases run in this order on one console, so each is measured after the ones before it, and
// each is compared with the single dashboard reading taken at start.
constexpr Case kCases[] = {
    {"Audit, the service's page", kAudit, 0, 0},
    {"Audit, 100 entries", kAudit, 100, 0},
    {"Audit, 5,000 entries", kAudit, 5000, 0, true},
    {"Orders, 5,000 rows", kOrders, 0, 5000, true},
};

// Filled from the command line by main; settle is the sleep before every memory reading, so the
// web process has painted and calmed down.
struct Options {
    int runs = 5;
    std::chrono::milliseconds settle{2000};
    bool page_timing = true;
};

// "orvan-console 57, WebKitNetworkPr 19, WebKitWebProces 62; private 120, anonymous 80 (12, 3, 65)"
std::string tree_text(const WindowConsole& console, long& total_kb, long& anonymous_kb) {
    // Both totals are out-parameters, summed over every process in the tree: total_kb from PSS,
    // anonymous_kb from memory_kinds.
    total_kb = 0;
    anonymous_kb = 0;
    long private_kb = 0;
    std::string split, anonymous_split;
    // Rounds kB to the nearest whole MB: 1,536 kB is 1.5 + 0.5 = 2.0, printed as "2".
    const auto mb = [](long kb) { return std::to_string(static_cast<int>(static_cast<double>(kb) / 1024 + 0.5)); };
    for (const auto& process : console.tree()) {
        const auto kinds = orvan::bench::memory_kinds(process.pid);
        total_kb += process.pss_kb;
        private_kb += kinds.private_kb;
        anonymous_kb += kinds.anonymous_kb;
        split += (split.empty() ? "" : ", ") + process.name + " " + mb(process.pss_kb);
        // The anonymous split carries only numbers, in the same process order as the PSS split, so
        // each figure in the parentheses lines up with a name before it.
        anonymous_split += (anonymous_split.empty() ? "" : ", ") + mb(kinds.anonymous_kb);
    }
    return split + "; private " + mb(private_kb) + ", anonymous " + mb(anonymous_kb) + " (" + anonymous_split + ")";
}

// The reference page in a process of its own (plain_table_program.cpp).
class PlainTable {
public:
    struct Build {
        double script_ms = 0;   // the build's run in the page
        double frame_ms = 0;    // its start -> the next animation frame
        double in_hand_ms = 0;  // the answer read -> that frame, in the program
    };

    static std::expected<std::unique_ptr<PlainTable>, std::string> start(const std::filesystem::path& scratch,
                                                                         const std::string& answer) {
        // The constructor is private, so the object is made with new here rather than with
        // make_unique.
        std::unique_ptr<PlainTable> plain(new PlainTable);
        for (const char* folder : {"config", "data", "cache"}) std::filesystem::create_directories(scratch / folder);
        // The answer goes to a file whose path the child gets in ORVAN_PLAIN_ANSWER, so the
        // reference reads the same bytes that the console's route serves.
        std::ofstream(scratch / "answer.json", std::ios::binary) << answer;
        auto display = orvan::e2e::VirtualDisplay::start(scratch / "xvfb.log");
        if (!display) return std::unexpected(display.error());
        plain->display_.emplace(std::move(*display));
        plain->log_ = scratch / "plain.log";
        plain->log_lines_ = orvan::bench::LogLines(plain->log_);
        auto changes = orvan::e2e::window_environment(plain->display_->name(), scratch);
        changes["ORVAN_PLAIN_ANSWER"] = (scratch / "answer.json").string();
        auto child = orvan::e2e::ChildProcess::spawn({.argv = {ORVAN_PLAIN_TABLE},
                                                      .environment = orvan::e2e::environment_with(changes),
                                                      .working_directory = scratch,
                                                      .output_file = plain->log_});
        if (!child) return std::unexpected(child.error());
        plain->child_.emplace(std::move(*child));
        // Waits up to next_line's 60 s for the ready line; on failure the returned error drops
        // plain, and the destructor stops the child.
        if (!plain->next_line("plain: ready")) return std::unexpected("the reference page did not load; see " + plain->log_.string());
        return plain;
    }

    ~PlainTable() {
        // The graceful stop comes first, with up to 10 s to exit, and kill_and_reap follows in
        // every case as the backstop.
        if (child_) {
            child_->signal_group(SIGTERM);
            (void)child_->wait_for_exit(std::chrono::seconds(10));
            child_->kill_and_reap();
        }
    }

    // Empties the table and builds it again.
    std::expected<Build, std::string> build() {
        ::kill(child_->pid(), SIGUSR2);
        // SIGUSR2 asks the program to rebuild. The reply is the next line starting "plain: built
        // "; it is not found if 60 s pass or the child exits first.
        const auto line = next_line("plain: built ");
        if (!line) return std::unexpected("the reference page built nothing; see " + log_.string());
        Build built;
        // All three numbers must parse. For example, "plain: built script 12.5 ms, frame 30.1 ms,
        // in hand 41.0 ms" fills 12.5, 30.1 and 41.0; any fewer matches returns the whole line as
        // the error.
        if (std::sscanf(line->c_str(), "plain: built script %lf ms, frame %lf ms, in hand %lf ms", &built.script_ms,
                        &built.frame_ms, &built.in_hand_ms) != 3) {
            return std::unexpected("the reference page said: " + *line);
        }
        return built;
    }

    [[nodiscard]] std::vector<orvan::e2e::ProcessMemory> tree() const { return orvan::e2e::process_tree(child_->pid()); }

private:
    PlainTable() = default;

    // The next line from the program that starts with `prefix`; the lines before it are passed over.
    std::optional<std::string> next_line(std::string_view prefix) {
        // Polls every 2 ms. Lines read after the match stay in pending_ for the next call, so a
        // ready line and a built line that arrive in one read are both seen.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline && child_->running()) {
            for (std::string& line : log_lines_.fresh()) pending_.push_back(std::move(line));
            while (!pending_.empty()) {
                std::string line = std::move(pending_.front());
                pending_.pop_front();
                if (line.starts_with(prefix)) return line;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return std::nullopt;
    }

    std::optional<orvan::e2e::VirtualDisplay> display_;
    std::optional<orvan::e2e::ChildProcess> child_;
    std::filesystem::path log_;
    orvan::bench::LogLines log_lines_;
    // Lines fetched from the log but not yet examined by next_line, oldest first.
    std::deque<std::string> pending_;
};

// The tree's anonymous memory (its heaps), in kB.
long anonymous_kb(const std::vector<orvan::e2e::ProcessMemory>& processes, std::string& split) {
    // Rounds each process's share to whole MB for the split with its name, but returns the exact
    // total in kB for the differences taken later.
    long total = 0;
    split.clear();
    for (const auto& process : processes) {
        const long kb = orvan::bench::memory_kinds(process.pid).anonymous_kb;
        total += kb;
        split += (split.empty() ? "" : ", ") + process.name + " " + std::to_string(static_cast<int>(kb / 1024.0 + 0.5));
    }
    return total;
}

// One per against_targets case: the anonymous MB added over the dashboard at start, and the median
// and worst answer-to-applied time.
struct Verdict {
    const char* name;
    double added_mb;
    double applied_ms;
    double applied_worst_ms;
};

// The same answer of 5,000 audit entries on the headless driver: the main
// thread's work once it came (read, render, diff, the headless document's
// patches), median over the runs.
std::expected<double, std::string> headless_answer_ms(int runs) {
    // A single ListRoutes is set to 5,000 audit entries before the console starts, and the
    // installer lambda keeps it alive by copying the pointer.
    auto lists = std::make_shared<ListRoutes>();
    lists->audit_entries = 5000;
    auto console = orvan::bench::HeadlessConsole::start([lists](auto& service, auto& local) { lists->install(service, local); });
    if (!console) return std::unexpected(console.error());
    std::vector<double> answer;
    // Every load starts from Backups, so each is a real switch into the audit list; the first run
    // is dropped as warm-up and the median covers the remaining `runs`.
    for (int run = 0; run < runs + 1; ++run) {
        if (auto away = (*console)->open(kBackups); !away) return std::unexpected(away.error());
        auto opened = (*console)->open(kAudit);
        if (!opened) return std::unexpected(opened.error());
        if (run > 0) answer.push_back(opened->answer_ms);
    }
    return figures_of(answer).median;
}

int run(const Options& options, const std::filesystem::path& scratch) {
    // Runs to completion before the window console and the reference start, so this figure is
    // taken without them running on the machine.
    const auto headless_ms = headless_answer_ms(options.runs);
    if (!headless_ms) {
        std::fprintf(stderr, "window_long_list_bench: headless: %s\n", headless_ms.error().c_str());
        return 1;
    }
    // The routes lambda holds this same pointer, which is how the loop's settings of audit_entries
    // and orders reach the console's answers.
    auto lists = std::make_shared<ListRoutes>();
    std::filesystem::create_directories(scratch / "console");
    auto started = WindowConsole::start(
        {.scratch = scratch / "console",
         .routes = [lists](auto& service, auto& local) { lists->install(service, local); },
         .page_timing = options.page_timing});
    if (!started) {
        std::fprintf(stderr, "window_long_list_bench: %s\n", started.error().c_str());
        return 1;
    }
    WindowConsole& console = **started;
    // Reports a failed switch on stderr and returns nullopt; every caller then ends run with exit
    // code 1.
    auto open = [&](std::string_view label) -> std::optional<WindowSwitch> {
        auto opened = console.open(label);
        if (!opened) {
            std::fprintf(stderr, "window_long_list_bench: %s\n", opened.error().c_str());
            return std::nullopt;
        }
        return *opened;
    };

    std::filesystem::create_directories(scratch / "plain");
    // The reference gets the body of a 5,000-entry audit answer, the same count as the "Audit,
    // 5,000 entries" case it is compared with.
    auto plain_started = PlainTable::start(scratch / "plain", orvan::local_service::Answer::data(lists->audit_body(5000)).body);
    if (!plain_started) {
        std::fprintf(stderr, "window_long_list_bench: %s\n", plain_started.error().c_str());
        return 1;
    }
    PlainTable& plain = **plain_started;
    std::vector<double> plain_script, plain_frame, plain_in_hand, console_script, console_in_hand, console_host;
    std::string plain_split;

    // The reference's empty table and the dashboard at start are read once after settling; these
    // are the baselines that every "added" figure subtracts.
    std::this_thread::sleep_for(options.settle);
    const long plain_empty_kb = anonymous_kb(plain.tree(), plain_split);
    long plain_shown_kb = 0, console_added_kb = 0;
    long dashboard_kb = 0, dashboard_anonymous_kb = 0;
    const std::string dashboard_split = tree_text(console, dashboard_kb, dashboard_anonymous_kb);
    std::vector<Verdict> verdicts;

    std::printf("long lists in the window (Xvfb, xdotool, local service on 127.0.0.1 in this process);\n");
    std::printf("median / worst of %d loads from Backups after one more, ms; PSS %lld ms after the last patch\n",
                options.runs, static_cast<long long>(options.settle.count()));
    std::printf("  %-26s %15s %15s %15s %15s %15s %7s %15s %9s %9s\n", "", "host", "web view", "content", "total",
                "w/o net", "script", "to frame", "batch KB", "PSS MB");
    std::printf("  %-26s %104s %9s %9.1f  (%s)\n", "dashboard at start", "", "", dashboard_kb / 1024.0,
                dashboard_split.c_str());
    for (const Case& c : kCases) {
        lists->audit_entries = c.audit_entries;
        lists->orders = c.orders;
        std::vector<double> host, web_view, content, total, bare, script, next_frame, applied;
        long largest = 0;
        std::string shown_error;
        for (int run = 0; run < options.runs + 1; ++run) {
            if (!open(kBackups)) return 1;
            const auto opened = open(c.label);
            if (!opened) return 1;
            // The first load of each case is warm-up and is neither recorded nor followed by a
            // reference build.
            if (run == 0) continue;
            host.push_back(opened->host_ms);
            web_view.push_back(opened->web_view_ms);
            content.push_back(opened->content_ms);
            total.push_back(opened->from_xdotool_ms);
            bare.push_back(opened->without_network_ms());
            script.push_back(opened->script_ms);
            next_frame.push_back(opened->next_frame_ms);
            // Without an answer, for example on a page that makes no request, the
            // click-received-to-applied time stands in for answer-to-applied.
            applied.push_back(opened->answer_ms.value_or(opened->content_ms));
            largest = std::max(largest, opened->largest_batch);
            if (!opened->error.empty()) shown_error = opened->error;
            if (c.audit_entries == 5000) {
                // The batch's start is the answer's batch applied less its run.
                console_in_hand.push_back(applied.back() - opened->script_ms + opened->next_frame_ms);
                console_script.push_back(opened->script_ms);
                console_host.push_back(opened->host_ms);
                // The reference rebuilds right after each kept console load, so the two alternate
                // under the same machine conditions.
                const auto built = plain.build();
                if (!built) {
                    std::fprintf(stderr, "window_long_list_bench: %s\n", built.error().c_str());
                    return 1;
                }
                plain_script.push_back(built->script_ms);
                plain_frame.push_back(built->frame_ms);
                plain_in_hand.push_back(built->in_hand_ms);
            }
        }
        // With the list on screen, once the web process has painted it and calmed down.
        std::this_thread::sleep_for(options.settle);
        long shown_kb = 0, shown_anonymous_kb = 0;
        const std::string split = tree_text(console, shown_kb, shown_anonymous_kb);
        // Only the audit case of 5,000 entries writes these two, once after its loads; the Orders
        // case has audit_entries 0 and leaves them alone.
        if (c.audit_entries == 5000) {
            plain_shown_kb = anonymous_kb(plain.tree(), plain_split);
            console_added_kb = shown_anonymous_kb - dashboard_anonymous_kb;
        }
        if (c.against_targets) {
            const auto a = figures_of(applied);
            // Example: 120,000 kB anonymous with the list shown against 90,000 kB at start gives
            // 30,000 / 1024 = 29.3 MB added.
            verdicts.push_back({c.name, static_cast<double>(shown_anonymous_kb - dashboard_anonymous_kb) / 1024,
                                a.median, a.worst});
        }
        const auto h = figures_of(host), w = figures_of(web_view), k = figures_of(content), t = figures_of(total),
                   b = figures_of(bare), f = figures_of(next_frame);
        // The columns follow the header: a median / worst pair for host, web view, content, total,
        // w/o net and to frame; a median only for script; then the largest batch and the PSS in
        // MB.
        std::printf("  %-26s %6.1f /%7.1f %6.1f /%7.1f %6.1f /%7.1f %6.1f /%7.1f %6.1f /%7.1f %7.0f %6.1f /%7.1f %9.1f %9.1f"
                    "  (%s)%s%s\n",
                    c.name, h.median, h.worst, w.median, w.worst, k.median, k.worst, t.median, t.worst, b.median,
                    b.worst, figures_of(script).median, f.median, f.worst, static_cast<double>(largest) / 1024,
                    shown_kb / 1024.0, split.c_str(),
                    shown_error.empty() ? "" : "  shows: ", shown_error.c_str());
    }
    // Returns to the dashboard and settles, so the final reading shows what the lists left behind
    // in the tree.
    if (!open(kDashboard)) return 1;
    std::this_thread::sleep_for(options.settle);
    long after_kb = 0, after_anonymous_kb = 0;
    const std::string after_split = tree_text(console, after_kb, after_anonymous_kb);
    std::printf("  %-26s %104s %9s %9.1f  (%s)\n", "dashboard after the lists", "", "", after_kb / 1024.0,
                after_split.c_str());
    std::printf("  (host: the answer read -> the batch handed to the web view; web view: -> applied there;\n"
                "  content: click received -> applied; total: from xdotool; w/o net: total less the answer's wait;\n"
                "  script: the batch's own run in the page; to frame: its start -> the page's next animation frame;\n"
                "  private: the tree's pages no other process maps; anonymous: its heaps, by process)\n");
    std::printf("against the targets (anonymous memory with the list shown over the dashboard at start; the\n"
                "list's answer read -> its batch applied in the page, median / worst):\n");
    for (const Verdict& v : verdicts) {
        std::printf("  %-26s added %6.1f MB (target < %.0f MB) %-6s  applied %6.1f /%7.1f ms (target < %.0f ms) %s\n",
                    v.name, v.added_mb, kAddedTargetMb, orvan::bench::verdict(v.added_mb, kAddedTargetMb),
                    v.applied_ms, v.applied_worst_ms, kAppliedTargetMs,
                    orvan::bench::verdict(v.applied_ms, kAppliedTargetMs));
    }
    std::printf("  back on the dashboard: anonymous %+.1f MB over the start\n",
                static_cast<double>(after_anonymous_kb - dashboard_anonymous_kb) / 1024);
    const auto ratio = [](double console_figure, double plain_figure) {
        // Gives 0 when the reference figure is 0 or below, for example when its table added no
        // anonymous memory, so no division happens.
        return plain_figure > 0 ? console_figure / plain_figure : 0.0;
    };
    const double in_hand = figures_of(console_in_hand).median, plain_hand = figures_of(plain_in_hand).median;
    const double script = figures_of(console_script).median, plain_run = figures_of(plain_script).median;
    const double added = static_cast<double>(console_added_kb) / 1024;
    // The reference's growth is its table shown over its empty table, both read after settling,
    // which matches the console's list over its dashboard.
    const double plain_added = static_cast<double>(plain_shown_kb - plain_empty_kb) / 1024;
    const double host = figures_of(console_host).median;
    std::printf("audit, 5,000 entries, against the reference (plain_table_program: the same answer, the same table\n"
                "by createElement/textContent, interleaved with the console's loads; medians of %d):\n",
                options.runs);
    std::printf("  %-34s %10s %10s %7s %8s\n", "", "console", "reference", "ratio", "target");
    std::printf("  %-34s %10.1f %10.1f %6.2fx\n", "answer in hand -> next frame, ms", in_hand, plain_hand,
                ratio(in_hand, plain_hand));
    // Each verdict compares the ratio to the reference with its target multiple: 1.5x here, then
    // 1.15x for memory and 3x for the host against headless.
    std::printf("  %-34s %10.1f %10.1f %6.2fx %7s  %s\n", "the batch's run in the page, ms", script, plain_run,
                ratio(script, plain_run), "1.5x", orvan::bench::verdict(ratio(script, plain_run), 1.5));
    std::printf("  %-34s %10.1f %10.1f %6.2fx %7s  %s  (reference now: %s)\n", "anonymous memory added, MB", added,
                plain_added, ratio(added, plain_added), "1.15x", orvan::bench::verdict(ratio(added, plain_added), 1.15),
                plain_split.c_str());
    std::printf("  %-34s %10.1f %10.1f %6.2fx %7s  %s  (reference: headless, the answer's main-thread work)\n",
                "host: answer read -> batch handed, ms", host, *headless_ms, ratio(host, *headless_ms), "3x",
                orvan::bench::verdict(ratio(host, *headless_ms), 3));
    std::printf("  (the console's answer -> frame: its batch applied less the batch's run, plus the run's start ->\n"
                "  next frame; the reference's: the answer read in its program -> the frame reported back;\n"
                "  memory: the console over the dashboard at start, the reference over its empty table)\n");
    // Counted once, at the end; any such process makes every PSS figure above smaller than the
    // tree alone would show.
    if (const int others = console.other_webkit_processes(); others > 0) {
        std::printf("  %d other WebKit processes ran meanwhile: PSS understated\n", others);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // Flags come in pairs. An unknown flag sets runs to 0, which forces the usage message, as does
    // a non-numeric or zero --runs value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view flag = argv[i];
        if (flag == "--runs") {
            options.runs = std::atoi(argv[i + 1]);
        } else if (flag == "--page-timing") {
            options.page_timing = std::string_view(argv[i + 1]) != "0";
        } else if (flag == "--settle-ms") {
            options.settle = std::chrono::milliseconds(std::atoi(argv[i + 1]));
        } else {
            options.runs = 0;
        }
    }
    // An even argc means a flag came without its value, as in "--runs" alone with argc 2.
    if (argc % 2 == 0 || options.runs <= 0) {
        std::fputs("usage: window_long_list_bench [--runs N] [--settle-ms MS] [--page-timing 0]\n", stderr);
        return 2;
    }
    // The exit code is run's result, given a scratch folder from with_scratch_folder.
    return orvan::bench::with_scratch_folder("window_long_list_bench", "orvan-window-lists", [&](const std::filesystem::path& scratch) {
        return run(options, scratch);
    });
}
