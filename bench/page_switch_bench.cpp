// Page switches on the headless driver: the whole console (App) signed in
// against the local service in this process, a click on a sidebar link, and
// the main thread's work until the new page's loaded content is in the
// document. The wait for the service (HTTP on 127.0.0.1, its worker, the
// hop back to the queue) is timed apart and left out of the target:
//   - click:  the route change, the old page unmounted, the new one rendered
//             with its loads started, the patches applied;
//   - answer: what runs once the answers are back: the envelope read, the
//             list converted, the page rendered again, diffed and patched.
// Then every sidebar page in turn, and the document's size after a walk
// over all of them against the one right after start. Not a test: it only
// prints. Other builds on the machine slow it: compare within one run.
//
//   build/default/bench/page_switch_bench [--switches 200] [--rounds 20]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bench_figures.hpp"
#include "headless_console.hpp"
#include "ui/navigation.hpp"

namespace {

using orvan::bench::figures_of;
using orvan::bench::HeadlessConsole;
using orvan::bench::PageSwitch;

constexpr double kSwitchTargetMs = 3;
constexpr int kWarmUp = 10;
constexpr std::string_view kAudit = "追溯 / 审计";
constexpr std::string_view kBackups = "备份 / 验证";
constexpr std::string_view kDashboard = "仪表盘";
constexpr std::string_view kNoSidebar = "健康";

struct Options {
    int switches = 200;
    int rounds = 20;
};

std::vector<std::string_view> sidebar_labels() {
    std::vector<std::string_view> labels;
    for (const auto& group : orvan::ui::kNavigation) {
        for (const auto& link : group.links) labels.push_back(link.label);
    }
    return labels;
}

// Kilobytes of this process (the console's tree and the service together).
long own_pss_kb() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
        if (line.starts_with("Pss:")) return std::atol(line.c_str() + 4);
    }
    return -1;
}

struct Samples {
    std::vector<double> click, answer, main_thread, total;
    std::size_t batches = 0, patches = 0, requests = 0;
    std::string error;
    std::string titles;  // the h1 when it is not the label
    bool still_loading = false;

    void add(const PageSwitch& s) {
        click.push_back(s.click_ms);
        answer.push_back(s.answer_ms);
        main_thread.push_back(s.main_thread_ms());
        total.push_back(s.total_ms);
        batches = s.batches;
        patches = s.patches;
        requests = s.requests;
        if (!s.error.empty()) error = s.error;
        if (s.still_loading) still_loading = true;
    }
};

void print_header() {
    std::printf("  %-22s %14s %14s %17s %17s %8s %8s %5s\n", "", "click", "answer", "main thread", "with network",
                "batches", "patches", "reqs");
    std::printf("  %-22s %14s %14s %17s %17s\n", "", "med / worst", "med / worst", "med / worst", "med / worst");
}

void print_row(std::string_view name, const Samples& s) {
    const auto c = figures_of(s.click), a = figures_of(s.answer), m = figures_of(s.main_thread),
               t = figures_of(s.total);
    // The labels are CJK: pad by display columns, not bytes.
    std::string padded(name);
    int columns = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if ((byte & 0xC0) != 0x80) columns += byte >= 0xE0 ? 2 : 1;
    }
    for (int i = columns; i < 22; ++i) padded += ' ';
    std::printf("  %s %6.2f /%6.2f %6.2f /%6.2f %7.2f /%7.2f %7.2f /%7.2f %8zu %8zu %5zu%s%s\n", padded.c_str(),
                c.median, c.worst, a.median, a.worst, m.median, m.worst, t.median, t.worst, s.batches, s.patches,
                s.requests, s.error.empty() ? "" : "  shows: ", s.error.c_str());
}

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view flag = argv[i];
        if (flag == "--switches") {
            options.switches = std::atoi(argv[i + 1]);
        } else if (flag == "--rounds") {
            options.rounds = std::atoi(argv[i + 1]);
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && options.switches > 0 && options.rounds > 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fputs("usage: page_switch_bench [--switches N] [--rounds N]\n", stderr);
        return 2;
    }
    auto started = HeadlessConsole::start();
    if (!started) {
        std::fprintf(stderr, "page_switch_bench: %s\n", started.error().c_str());
        return 1;
    }
    HeadlessConsole& console = **started;
    const std::size_t nodes_at_start = console.driver().document().node_count();
    const long pss_at_start = own_pss_kb();

    auto open = [&](std::string_view label) -> std::optional<PageSwitch> {
        auto opened = console.open(label);
        if (!opened) {
            std::fprintf(stderr, "page_switch_bench: %s\n", opened.error().c_str());
            return std::nullopt;
        }
        return *opened;
    };

    // Audit and Backups in turn; the first switches fill caches and are left out.
    std::map<std::string_view, Samples> pair;
    Samples both;
    for (int i = 0; i < kWarmUp + options.switches; ++i) {
        const std::string_view label = i % 2 ? kAudit : kBackups;
        const auto opened = open(label);
        if (!opened) return 1;
        if (i < kWarmUp) continue;
        pair[label].add(*opened);
        both.add(*opened);
    }
    std::printf("page switch, headless: App on the test driver, local service on 127.0.0.1 in this process; ms\n");
    std::printf("%d switches between Audit and Backups after %d warm-up:\n", options.switches, kWarmUp);
    print_header();
    print_row("-> 备份 / 验证", pair[kBackups]);
    print_row("-> 追溯 / 审计", pair[kAudit]);
    print_row("both", both);
    const double median_main = figures_of(both.main_thread).median;
    std::printf("  median main thread (network excluded) %.2f ms: target < %.0f ms %s\n\n", median_main,
                kSwitchTargetMs, orvan::bench::verdict(median_main, kSwitchTargetMs));

    // Every page from the one before it in the sidebar, round after round.
    // The health page has no sidebar: each round ends there, and the console
    // is started again to leave it (as an operator would have to).
    const auto labels = sidebar_labels();
    std::map<std::string_view, Samples> pages;
    std::size_t nodes_after_walk = 0;
    long pss_after_walk = 0;
    for (int round = 0; round < options.rounds + 1; ++round) {
        for (const std::string_view label : labels) {
            if (label == kNoSidebar && round == 0) {
                if (!open(kDashboard)) return 1;
                nodes_after_walk = console.driver().document().node_count();
                pss_after_walk = own_pss_kb();
            }
            const auto opened = open(label);
            if (!opened) return 1;
            if (opened->title != label) pages[label].titles = opened->title;
            if (round > 0) pages[label].add(*opened);
        }
        if (auto restarted = console.restart(); !restarted) {
            std::fprintf(stderr, "page_switch_bench: %s\n", restarted.error().c_str());
            return 1;
        }
        // Off the dashboard, so that the next round's first click opens it.
        if (!open(kBackups)) return 1;
    }
    const long pss_after_rounds = own_pss_kb();

    std::printf("every sidebar page, %d rounds in sidebar order (each page opened from the one before it; the\n"
                "dashboard from Backups, the console having been started again to leave the health page):\n",
                options.rounds);
    print_header();
    std::vector<double> every_main;
    std::string waiting;
    for (const std::string_view label : labels) {
        const Samples& s = pages[label];
        print_row(label, s);
        every_main.insert(every_main.end(), s.main_thread.begin(), s.main_thread.end());
        if (!s.error.empty()) waiting += (waiting.empty() ? "" : ", ") + std::string(label);
    }
    const auto all = figures_of(every_main);
    std::printf("  all pages: main thread median %.2f ms, worst %.2f ms: target < %.0f ms %s (median), %s (worst)\n",
                all.median, all.worst, kSwitchTargetMs, orvan::bench::verdict(all.median, kSwitchTargetMs),
                orvan::bench::verdict(all.worst, kSwitchTargetMs));
    if (!waiting.empty()) std::printf("  showing an error (a domain the local service does not serve yet): %s\n", waiting.c_str());
    for (const std::string_view label : labels) {
        const Samples& s = pages[label];
        if (s.still_loading) std::printf("  %s: still loading when the queue was idle\n", std::string(label).c_str());
        if (!s.titles.empty()) std::printf("  %s: its h1 reads %s\n", std::string(label).c_str(), s.titles.c_str());
    }

    std::printf("\nthe dashboard at start and after every other sidebar page once (headless document):\n");
    std::printf("  nodes: %zu at start, %zu after the walk%s\n", nodes_at_start, nodes_after_walk,
                nodes_after_walk == nodes_at_start ? "" : "  DIFFERENT");
    std::printf("  this process's PSS (the service's too): %.1f MB at start, %.1f MB after the walk, "
                "%.1f MB after %d more rounds\n",
                pss_at_start / 1024.0, pss_after_walk / 1024.0, pss_after_rounds / 1024.0, options.rounds);
    if (!console.driver().document().errors().empty()) {
        std::printf("  the document rejected %zu patches\n", console.driver().document().errors().size());
        return 1;
    }
    return 0;
}
