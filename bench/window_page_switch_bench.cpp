// Page switches in the real window: the console binary under a virtual
// display of its own, signed in against the local service in this process,
// its sidebar links clicked with xdotool. A switch is timed from the click
// to the last patch batch applied in the web view once the page is quiet
// (its loaded content), as marked by window_trace_shim.cpp:
//   - input:   xdotool started -> the host received the click from the page;
//   - frame:   click received -> the first batch applied (the page, loading);
//   - content: click received -> the last batch applied;
//   - total:   xdotool started -> the last batch applied (the target's figure);
//   - request: click received -> the page's first request handed to libcurl;
//   - network: that -> its answer read (the service and the loopback);
//   - answer:  the answer read -> the last batch applied, split into
//     host (-> the batch handed to the web view: the hop to the main loop,
//     reading, render, diff) and web view (-> the batch ran in the page);
//   - w/o net: total less network;
//   - script:  the last batch's own run inside the page (the page's clock
//     counts in whole milliseconds);
//   - to frame: from that run's start to the page's next animation frame,
//     after which the page is laid out and painted.
// Switches at the sidebar's top and at its end (scrolled) are compared in
// turns. Then every sidebar page, and the PSS of the whole tree (the console and
// WebKit's processes) right after start and after visiting every page once.
// Not a test: it only prints. Other builds and WebKit programs on the machine
// change both figures: compare within one run.
//
//   build/default/bench/window_page_switch_bench [--switches 20] [--rounds 2] [--settle-ms 2000] [--page-timing 0]
#include <sys/prctl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench_figures.hpp"
#include "scratch_folder.hpp"
#include "ui/navigation.hpp"
#include "window_console.hpp"

namespace {

using orvan::bench::figures_of;
using orvan::bench::WindowConsole;
using orvan::bench::WindowSwitch;

constexpr double kSwitchTargetMs = 30;
constexpr double kGrowthNoticeMb = 5;
constexpr int kWarmUp = 4;
constexpr int kBlock = 10;
constexpr std::chrono::milliseconds kIdleSpan{1000};
constexpr std::string_view kAudit = "追溯 / 审计";
constexpr std::string_view kBackups = "备份 / 验证";
constexpr std::string_view kDashboard = "仪表盘";
constexpr std::string_view kSettings = "设置";
constexpr std::string_view kReleases = "客户端分发";
// Its page stands outside the layout, with no sidebar: leaving it means
// starting the console again, so it is measured in consoles of its own.
constexpr std::string_view kNoSidebar = "健康";

struct Options {
    int switches = 20;
    int rounds = 2;
    std::chrono::milliseconds settle{2000};
    bool page_timing = true;
};

struct Samples {
    std::vector<double> input, frame, content, total, request, network, answer, host, web_view, without_network, script,
        next_frame;
    std::size_t batches = 0, requests = 0;
    long bytes = 0;
    std::string error;
    std::string titles;  // the h1 when it is not the label
    bool still_loading = false;

    void add(const WindowSwitch& s, std::string_view label) {
        input.push_back(s.input_ms);
        frame.push_back(s.frame_ms);
        content.push_back(s.content_ms);
        total.push_back(s.from_xdotool_ms);
        if (s.request_ms) request.push_back(*s.request_ms);
        if (s.network_ms) network.push_back(*s.network_ms);
        if (s.answer_ms) answer.push_back(*s.answer_ms);
        host.push_back(s.host_ms);
        web_view.push_back(s.web_view_ms);
        script.push_back(s.script_ms);
        next_frame.push_back(s.next_frame_ms);
        without_network.push_back(s.without_network_ms());
        batches = s.batches;
        requests = s.requests;
        bytes = s.bytes;
        if (!s.error.empty()) error = s.error;
        if (s.still_loading) still_loading = true;
        if (s.title != label) titles = s.title;
    }
};

// The sidebar's labels but the one whose page has no sidebar.
std::vector<std::string_view> sidebar_labels() {
    std::vector<std::string_view> labels;
    for (const auto& group : orvan::ui::kNavigation) {
        for (const auto& link : group.links) {
            if (link.label != kNoSidebar) labels.push_back(link.label);
        }
    }
    return labels;
}

std::string padded(std::string_view name, int width) {
    std::string out(name);
    int columns = 0;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) columns += byte >= 0xE0 ? 2 : 1;
    }
    for (int i = columns; i < width; ++i) out += ' ';
    return out;
}

void print_header() {
    std::printf("  %-18s %12s %12s %12s %12s %12s %13s %13s %13s %13s %7s %13s %4s %4s %6s\n", "", "input", "frame",
                "request", "network", "host", "web view", "content", "total", "w/o net", "script", "to frame", "bat",
                "req", "KB");
    std::printf("  %-18s %12s %12s %12s %12s %12s %13s %13s %13s %13s %7s %13s\n", "", "med / worst", "med / worst",
                "med / worst", "med / worst", "med / worst", "med / worst", "med / worst", "med / worst", "med / worst",
                "med", "med / worst");
}

void print_row(std::string_view name, const Samples& s) {
    std::string row = "  " + padded(name, 18);
    auto pair = [&](const std::vector<double>& values, int width) {
        const auto f = figures_of(values);
        char cell[64];
        std::snprintf(cell, sizeof cell, " %*.1f /%*.1f", width, f.median, width + 1, f.worst);
        row += cell;
    };
    pair(s.input, 4);
    pair(s.frame, 4);
    pair(s.request, 4);
    pair(s.network, 4);
    pair(s.host, 4);
    pair(s.web_view, 5);
    pair(s.content, 5);
    pair(s.total, 5);
    pair(s.without_network, 5);
    char cell[32];
    std::snprintf(cell, sizeof cell, " %7.0f", figures_of(s.script).median);
    row += cell;
    pair(s.next_frame, 5);
    std::printf("%s %4zu %4zu %6.1f%s%s\n", row.c_str(), s.batches, s.requests, static_cast<double>(s.bytes) / 1024,
                s.error.empty() ? "" : "  shows: ", s.error.c_str());
}

// The page's nodes, counted in the web view: what a walk leaves behind there.
constexpr std::string_view kCensusScript = R"js(
const walker = document.createTreeWalker(document, NodeFilter.SHOW_ALL);
let nodes = 0;
while (walker.nextNode()) ++nodes;
return nodes;
)js";

struct TreeMemory {
    long total_kb = 0;
    long private_kb = 0;
    std::map<std::string, orvan::bench::MemoryKinds> by_process;  // by name
    std::string nodes;  // in the page
    int other_webkit = 0;
};

TreeMemory memory_of(WindowConsole& console) {
    TreeMemory memory;
    for (const auto& process : console.tree()) {
        memory.total_kb += process.pss_kb;
        memory.by_process[process.name] = orvan::bench::memory_kinds(process.pid);
        memory.private_kb += memory.by_process[process.name].private_kb;
    }
    memory.nodes = console.evaluate(std::string(kCensusScript)).value_or("?");
    memory.other_webkit = console.other_webkit_processes();
    return memory;
}

// Per process: "WebKitWebProces PSS +15.2 MB (anonymous +4.8, shared memory +0.0, fonts +5.2, ...), private +12.3 MB".
void print_growth(const TreeMemory& before, const TreeMemory& after) {
    for (const auto& [name, kinds] : after.by_process) {
        const auto found = before.by_process.find(name);
        if (found == before.by_process.end()) continue;
        const auto& was = found->second;
        auto mb = [](long kb) { return static_cast<double>(kb) / 1024; };
        const long growth = (kinds.anonymous_kb + kinds.shared_kb + kinds.fonts_kb + kinds.files_kb + kinds.other_kb) -
                            (was.anonymous_kb + was.shared_kb + was.fonts_kb + was.files_kb + was.other_kb);
        std::printf("    %-16s PSS %+6.1f MB (anonymous %+.1f, shared memory %+.1f, fonts %+.1f, other files %+.1f, "
                    "other %+.1f), private %+.1f MB\n",
                    name.c_str(), mb(growth), mb(kinds.anonymous_kb - was.anonymous_kb),
                    mb(kinds.shared_kb - was.shared_kb), mb(kinds.fonts_kb - was.fonts_kb),
                    mb(kinds.files_kb - was.files_kb), mb(kinds.other_kb - was.other_kb),
                    mb(kinds.private_kb - was.private_kb));
    }
}

long anonymous_kb(const TreeMemory& memory) {
    long total = 0;
    for (const auto& [name, kinds] : memory.by_process) total += kinds.anonymous_kb;
    return total;
}

std::string split_of(const WindowConsole& console) {
    std::string split;
    for (const auto& process : console.tree()) {
        split += (split.empty() ? "" : ", ") + process.name + " " +
                 std::to_string(static_cast<int>(static_cast<double>(process.pss_kb) / 1024 + 0.5));
    }
    return split;
}

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view flag = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (flag == "--switches") {
            options.switches = value;
        } else if (flag == "--rounds") {
            options.rounds = value;
        } else if (flag == "--page-timing") {
            options.page_timing = std::string_view(argv[i + 1]) != "0";
        } else if (flag == "--settle-ms") {
            options.settle = std::chrono::milliseconds(value);
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && options.switches > 0 && options.rounds > 0;
}

int run(const Options& options, const std::filesystem::path& scratch) {
    auto started = WindowConsole::start({.scratch = scratch, .page_timing = options.page_timing});
    if (!started) {
        std::fprintf(stderr, "window_page_switch_bench: %s\n", started.error().c_str());
        return 1;
    }
    WindowConsole& console = **started;
    std::map<std::string_view, Samples> pages;
    auto open = [&](std::string_view label) -> std::optional<WindowSwitch> {
        auto opened = console.open(label);
        if (!opened) {
            std::fprintf(stderr, "window_page_switch_bench: %s\n", opened.error().c_str());
            return std::nullopt;
        }
        return *opened;
    };

    std::this_thread::sleep_for(options.settle);
    const TreeMemory at_start = memory_of(console);
    const std::string split_start = split_of(console);
    const double xdotool_ms = console.xdotool_start_ms();

    // Every page once, from the dashboard the start showed back to it.
    const auto labels = sidebar_labels();
    std::map<std::string_view, Samples> first_visit;
    for (const std::string_view label : std::vector(labels.begin() + 1, labels.end())) {
        const auto opened = open(label);
        if (!opened) return 1;
        first_visit[label].add(*opened, label);
    }
    if (const auto back = open(kDashboard)) {
        first_visit[kDashboard].add(*back, kDashboard);
    } else {
        return 1;
    }
    std::this_thread::sleep_for(options.settle);
    const TreeMemory walked = memory_of(console);
    const std::string split_walked = split_of(console);

    std::printf("page switch in the window (Xvfb, xdotool, local service on 127.0.0.1 in this process); ms\n");
    std::printf("(xdotool itself takes %.1f ms to start, connect and end: part of every input figure)\n",
                xdotool_ms);
    std::printf("first visit of each page (cold):\n");
    print_header();
    for (const std::string_view label : labels) print_row(label, first_visit[label]);
    std::printf("\n");
    // Each section as it is measured: a pipe would hold them all to the end.
    std::fflush(stdout);

    // Audit and Backups (the sidebar scrolled to its top), and Settings and
    // Releases (scrolled to its end), in alternating blocks so that both see
    // the same machine; each block's first switch moves across and is left out.
    std::map<std::string_view, Samples> pair;
    Samples top, bottom;
    for (int i = 0; i < kWarmUp; ++i) {
        if (!open(i % 2 ? kAudit : kBackups)) return 1;
    }
    const int blocks = (options.switches + kBlock - 1) / kBlock;
    std::vector<double> idle_top, idle_bottom;
    for (int block = 0; block < 2 * blocks; ++block) {
        const bool at_end = block % 2 == 1;
        for (int i = 0; i <= kBlock; ++i) {
            const std::string_view label = at_end ? (i % 2 ? kSettings : kReleases) : (i % 2 ? kAudit : kBackups);
            const auto opened = open(label);
            if (!opened) return 1;
            if (i == 0) continue;
            pair[label].add(*opened, label);
            (at_end ? bottom : top).add(*opened, label);
        }
        (at_end ? idle_bottom : idle_top).push_back(console.idle_cpu_percent(kIdleSpan));
    }

    std::printf("%d switches between Audit and Backups after %d warm-up, the sidebar at its top:\n",
                blocks * kBlock, kWarmUp);
    print_header();
    print_row("-> 备份 / 验证", pair[kBackups]);
    print_row("-> 追溯 / 审计", pair[kAudit]);
    print_row("both", top);
    const double total = figures_of(top.total).median;
    const double bare = figures_of(top.without_network).median;
    std::printf("  median click to content applied: %.1f ms from xdotool (%.1f ms without the network, %.1f ms from\n"
                "  the click's arrival at the host): target < %.0f ms %s\n",
                total, bare, figures_of(top.content).median, kSwitchTargetMs, orvan::bench::verdict(total, kSwitchTargetMs));
    std::printf("the same between Settings and Releases, the sidebar scrolled to its end (blocks of %d in turn with the\n"
                "ones above):\n",
                kBlock);
    print_row("-> 设置", pair[kSettings]);
    print_row("-> 客户端分发", pair[kReleases]);
    print_row("both", bottom);
    const double bottom_total = figures_of(bottom.total).median;
    std::printf("  median click to content applied: %.1f ms from xdotool (%.1f ms from the click's arrival): "
                "target < %.0f ms %s\n",
                bottom_total, figures_of(bottom.content).median, kSwitchTargetMs,
                orvan::bench::verdict(bottom_total, kSwitchTargetMs));
    std::printf("  the tree's processor time doing nothing after each block: %.1f%% of a core with the sidebar at its\n"
                "  top, %.1f%% scrolled to its end (medians over %lld ms each)\n\n",
                orvan::bench::median_of(idle_top), orvan::bench::median_of(idle_bottom),
                static_cast<long long>(kIdleSpan.count()));
    std::fflush(stdout);

    for (int round = 0; round < options.rounds; ++round) {
        for (const std::string_view label : labels) {
            const auto opened = open(label);
            if (!opened) return 1;
            pages[label].add(*opened, label);
        }
    }
    if (!open(kDashboard)) return 1;
    std::this_thread::sleep_for(options.settle);
    const TreeMemory at_end = memory_of(console);
    started->reset();

    // A console of its own for each visit, warmed by two switches first.
    for (int round = 0; round < options.rounds; ++round) {
        const auto folder = scratch / ("health-" + std::to_string(round));
        auto fresh = WindowConsole::start({.scratch = folder, .page_timing = options.page_timing});
        if (!fresh) {
            std::fprintf(stderr, "window_page_switch_bench: %s\n", fresh.error().c_str());
            return 1;
        }
        for (const std::string_view warm : {kAudit, kBackups}) {
            if (!(*fresh)->open(warm)) return 1;
        }
        auto opened = (*fresh)->open(kNoSidebar);
        if (!opened) {
            std::fprintf(stderr, "window_page_switch_bench: %s\n", opened.error().c_str());
            return 1;
        }
        pages[kNoSidebar].add(*opened, kNoSidebar);
    }

    std::printf("every sidebar page, %d rounds in sidebar order (each page opened from the one before it):\n",
                options.rounds);
    print_header();
    std::vector<double> every;
    std::string waiting;
    auto all_labels = labels;
    all_labels.push_back(kNoSidebar);
    for (const std::string_view label : all_labels) {
        print_row(label, pages[label]);
        every.insert(every.end(), pages[label].total.begin(), pages[label].total.end());
        if (!pages[label].error.empty()) waiting += (waiting.empty() ? "" : ", ") + std::string(label);
    }
    const auto all = figures_of(every);
    std::printf("  all pages, total: median %.1f ms, worst %.1f ms: target < %.0f ms %s (median), %s (worst)\n",
                all.median, all.worst, kSwitchTargetMs, orvan::bench::verdict(all.median, kSwitchTargetMs),
                orvan::bench::verdict(all.worst, kSwitchTargetMs));
    if (!waiting.empty()) std::printf("  showing an error (a domain the local service does not serve yet): %s\n", waiting.c_str());
    std::printf("  %s: measured in %d consoles of its own (its page has no sidebar), after two switches each\n",
                std::string(kNoSidebar).c_str(), options.rounds);
    for (const std::string_view label : all_labels) {
        const Samples& s = pages[label];
        if (s.still_loading) std::printf("  %s: still loading once quiet\n", std::string(label).c_str());
        if (!s.titles.empty()) std::printf("  %s: its h1 reads %s\n", std::string(label).c_str(), s.titles.c_str());
    }
    std::fflush(stdout);

    const double growth = static_cast<double>(walked.total_kb - at_start.total_kb) / 1024;
    const double private_growth = static_cast<double>(walked.private_kb - at_start.private_kb) / 1024;
    std::printf("\nmemory of the tree on the dashboard, %lld ms after the last patch (PSS and private memory\n"
                "both shift when other WebKit programs start or end; its anonymous part, the heaps, does not):\n",
                static_cast<long long>(options.settle.count()));
    std::printf("  right after start      PSS %6.1f MB (%s), private %.1f MB, %s nodes in the page\n",
                at_start.total_kb / 1024.0, split_start.c_str(), at_start.private_kb / 1024.0, at_start.nodes.c_str());
    std::printf("  after every page once  PSS %6.1f MB (%s), private %.1f MB, %s nodes\n", walked.total_kb / 1024.0,
                split_walked.c_str(), walked.private_kb / 1024.0, walked.nodes.c_str());
    // Heaps are what a page kept would grow; fonts and code are paged in once, on first use.
    const double heap_growth = static_cast<double>(anonymous_kb(walked) - anonymous_kb(at_start)) / 1024;
    std::printf("    growth: PSS %+.1f MB, private %+.1f MB, of it anonymous (the heaps) %+.1f MB%s\n", growth,
                private_growth, heap_growth, heap_growth > kGrowthNoticeMb ? "  MORE THAN A FEW MB" : "");
    print_growth(at_start, walked);
    std::printf("  after %d more switches PSS %6.1f MB, private %.1f MB, %s nodes: PSS %+.1f MB, private %+.1f MB\n",
                kWarmUp + 2 * blocks * (kBlock + 1) + options.rounds * static_cast<int>(labels.size()) + 1,
                at_end.total_kb / 1024.0, at_end.private_kb / 1024.0, at_end.nodes.c_str(),
                static_cast<double>(at_end.total_kb - walked.total_kb) / 1024,
                static_cast<double>(at_end.private_kb - walked.private_kb) / 1024);
    print_growth(walked, at_end);
    const int others = std::max({at_start.other_webkit, walked.other_webkit, at_end.other_webkit});
    if (others > 0) {
        std::printf("  other WebKit processes ran meanwhile (%d, %d, %d at the three readings): they share pages\n"
                    "  with the tree and make its PSS look smaller, by a share that changes with their number\n",
                    at_start.other_webkit, walked.other_webkit, at_end.other_webkit);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fputs("usage: window_page_switch_bench [--switches N] [--rounds N] [--settle-ms MS] [--page-timing 0]\n", stderr);
        return 2;
    }
    return orvan::bench::with_scratch_folder("window_page_switch_bench", "orvan-window-switch", [&](const std::filesystem::path& scratch) {
        return run(options, scratch);
    });
}
