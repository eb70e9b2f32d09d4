// Long lists on the headless driver: the whole console (App) signed in
// against the local service in this process, its audit trail and orders
// answered by scripted routes in front of it. For each list: a click on its
// sidebar link from Backups, timed as page_switch_bench times a switch
// (click, answer, main thread; with network), then the way back to Backups
// (the list unmounted). The answer's share that is only reading the body
// (UTF-8, envelope, records) is timed apart on the same body.
// Not a test: it only prints. Other builds on the machine slow it: compare
// within one run.
//
//   build/default/bench/long_list_bench [--runs 10]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/account_records.hpp"
#include "api/records/convert_data.hpp"
#include "api/records/envelope.hpp"
#include "api/records/kernel_records.hpp"
#include "bench_figures.hpp"
#include "headless_console.hpp"
#include "list_routes.hpp"
#include "platform/text/utf8_lossy.hpp"

namespace {

using orvan::bench::figures_of;
using orvan::bench::HeadlessConsole;
using orvan::bench::ListRoutes;
using orvan::bench::PageSwitch;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kAudit = "追溯 / 审计";
constexpr std::string_view kOrders = "订单";
constexpr std::string_view kBackups = "备份 / 验证";

struct Case {
    const char* name;
    std::string_view label;
    int audit_entries;  // 0: the local service's own
    int orders;
};

constexpr Case kCases[] = {
    {"Audit, the service's page", kAudit, 0, 0},
    {"Audit, 100 entries", kAudit, 100, 0},
    {"Audit, 5,000 entries", kAudit, 5000, 0},
    {"Orders, the service's", kOrders, 0, 0},
    {"Orders, 5,000 rows", kOrders, 0, 5000},
};

// Reading the answer as the request core does, up to the page's records.
template <class Record>
double reading_ms(const std::string& body) {
    const auto started = Clock::now();
    auto wrap = orvan::api::read_document_envelope(orvan::text::decode_utf8_lossy(body));
    if (!wrap || !wrap->data) return -1;
    auto records = orvan::api::convert_data<std::vector<Record>>(wrap->data->root());
    if (!records) return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 10;
    if (argc == 3 && std::string_view(argv[1]) == "--runs") runs = std::atoi(argv[2]);
    if ((argc != 1 && argc != 3) || runs <= 0) {
        std::fputs("usage: long_list_bench [--runs N]\n", stderr);
        return 2;
    }
    auto lists = std::make_shared<ListRoutes>();
    auto started = HeadlessConsole::start([lists](auto& service, auto& local) { lists->install(service, local); });
    if (!started) {
        std::fprintf(stderr, "long_list_bench: %s\n", started.error().c_str());
        return 1;
    }
    HeadlessConsole& console = **started;

    std::printf("long lists, headless: App on the test driver, local service on 127.0.0.1 in this process;\n");
    std::printf("median / worst of %d loads from Backups, ms\n", runs);
    std::printf("  %-26s %15s %15s %15s %15s %8s %7s %7s %15s %9s\n", "", "click", "answer", "main thread",
                "with network", "patches", "rows", "nodes", "back: main", "reading");
    for (const Case& c : kCases) {
        lists->audit_entries = c.audit_entries;
        lists->orders = c.orders;
        std::vector<double> click, answer, main_thread, total, leave;
        PageSwitch last;
        for (int run = 0; run < runs + 1; ++run) {
            auto from = console.open(kBackups);
            auto opened = from ? console.open(c.label) : from;
            auto back = opened ? console.open(kBackups) : opened;
            if (!back) {
                std::fprintf(stderr, "long_list_bench: %s\n", back.error().c_str());
                return 1;
            }
            if (run == 0) continue;  // the first fills caches
            click.push_back(opened->click_ms);
            answer.push_back(opened->answer_ms);
            main_thread.push_back(opened->main_thread_ms());
            total.push_back(opened->total_ms);
            leave.push_back(back->main_thread_ms());
            last = *opened;
        }
        // The rows the list showed, read again from the page with the list on it.
        if (!console.open(c.label)) return 1;
        const std::size_t rows = console.driver().find_all(orvan::reactive::query().tag("tr")).size();

        std::string reading = "-";
        std::vector<double> read_runs;
        for (int run = 0; run < runs; ++run) {
            if (c.audit_entries > 0) {
                const auto body = orvan::local_service::Answer::data(lists->audit_body(c.audit_entries)).body;
                read_runs.push_back(reading_ms<orvan::api::AuditEntry>(body));
            } else if (c.orders > 0) {
                const auto body = orvan::local_service::Answer::data(lists->orders_body(c.orders)).body;
                read_runs.push_back(reading_ms<orvan::api::Order>(body));
            }
        }
        if (!read_runs.empty()) {
            char figure[32];
            std::snprintf(figure, sizeof figure, "%.2f", figures_of(read_runs).median);
            reading = figure;
        }

        const auto k = figures_of(click), a = figures_of(answer), m = figures_of(main_thread), t = figures_of(total),
                   l = figures_of(leave);
        std::printf("  %-26s %6.2f /%7.2f %6.2f /%7.2f %6.2f /%7.2f %6.2f /%7.2f %8zu %7zu %7zu %6.2f /%7.2f %9s%s%s\n",
                    c.name, k.median, k.worst, a.median, a.worst, m.median, m.worst, t.median, t.worst, last.patches,
                    rows, last.nodes, l.median, l.worst, reading.c_str(), last.error.empty() ? "" : "  shows: ",
                    last.error.c_str());
        if (!console.open(kBackups)) return 1;
    }
    std::printf("  (rows: <tr> in the page, the header's included; nodes: the whole document with the list shown; back: the\n"
                "  switch to Backups that unmounts the list; reading: UTF-8, envelope and records alone)\n");
    if (!console.driver().document().errors().empty()) {
        std::printf("  the document rejected %zu patches\n", console.driver().document().errors().size());
        return 1;
    }
    return 0;
}
