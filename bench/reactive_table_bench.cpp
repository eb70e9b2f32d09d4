// Render + diff + patch of a 5,000-row table on the headless document, after
// one cell changes and after every row changes. Each iteration is one full
// render pass of the table's component: the tree is built again, diffed
// against the last one, and the patches applied. Targets on this machine:
// under 5 ms and 50 ms.
#include <benchmark/benchmark.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/reactive/reactive.hpp"
#include "platform/reactive_testing/test_driver.hpp"

using namespace orvan::reactive;

namespace {

// Row count for every pass; make_rows fills exactly this many, and OneCellChanges edits the middle
// row, index 2500.
constexpr int kRows = 5000;

// One row's four cell texts, in the order the table renders them: ID, kind, subject, time.
struct Row {
    std::array<std::string, 4> cells;
};

// Each row gets its own text. Row 3 reads "1000003", "kind-3", "subject 3" and the fixed time
// string. Kinds repeat every 7 rows, so row 10 is "kind-3" as well.
std::vector<Row> make_rows() {
    std::vector<Row> rows(kRows);
    for (int i = 0; i < kRows; ++i) {
        rows[i].cells = {std::to_string(1000000 + i), "kind-" + std::to_string(i % 7), "subject " + std::to_string(i),
                         "2024-01-01 00:00:00"};
    }
    return rows;
}

// Builds the whole tree again on each call: one tr of four td per row, the last td with class
// muted, under a fixed thead. Nothing is kept between calls, so every pass diffs a freshly built
// tree of 5,000 rows against the previous one.
Node table(const std::vector<Row>& rows) {
    std::vector<Node> body;
    body.reserve(rows.size());
    for (const Row& row : rows) {
        body.push_back(el("tr", {}, {
            el("td", {}, {text(row.cells[0])}),
            el("td", {}, {text(row.cells[1])}),
            el("td", {}, {text(row.cells[2])}),
            el("td", {cls("muted")}, {text(row.cells[3])}),
        }));
    }
    return el("table", {cls("table")}, {
        el("thead", {}, {el("tr", {}, {
            el("th", {}, {text("ID")}), el("th", {}, {text("kind")}),
            el("th", {}, {text("subject")}), el("th", {}, {text("time")}),
        })}),
        el("tbody", {}, body),
    });
}

// The benchmarked component. Its render copies the state handle into rows so the benchmarks can
// change the list from outside. rows is declared before app, so it is constructed before the
// driver's render assigns it; the benchmarks use it right after construction.
struct TableApp {
    std::optional<Signal<std::vector<Row>>> rows;
    TestDriver app{[this] {
        auto r = use_state<std::vector<Row>>(make_rows);
        rows = r;
        return table(r.get());
    }};
};

// Each iteration writes a new subject into row 2500 and then drains, which renders, diffs and
// patches. The counter makes each write differ from the one before. patches_per_pass divides every
// patch applied since the first mount by the iteration count.
void OneCellChanges(benchmark::State& state) {
    TableApp t;
    std::size_t before = t.app.document().patches_applied();
    int round = 0;
    for (auto _ : state) {
        t.rows->update([&](std::vector<Row>& rows) { rows[kRows / 2].cells[2] = "changed " + std::to_string(++round); });
        t.app.drain();
    }
    state.counters["patches_per_pass"] =
        static_cast<double>(t.app.document().patches_applied() - before) / static_cast<double>(state.iterations());
    // A rejected patch marks the run as failed instead of only reporting its time.
    if (!t.app.document().errors().empty()) state.SkipWithError("the document rejected a patch");
}

// Every row's kind cell gets this round's text, so all 5,000 rows differ from the last pass. round
// is bumped before update, so the lambda writes the new value.
void EveryRowChanges(benchmark::State& state) {
    TableApp t;
    std::size_t before = t.app.document().patches_applied();
    int round = 0;
    for (auto _ : state) {
        ++round;
        t.rows->update([&](std::vector<Row>& rows) {
            for (Row& row : rows) row.cells[1] = "round " + std::to_string(round);
        });
        t.app.drain();
    }
    state.counters["patches_per_pass"] =
        static_cast<double>(t.app.document().patches_applied() - before) / static_cast<double>(state.iterations());
    if (!t.app.document().errors().empty()) state.SkipWithError("the document rejected a patch");
}

// Times the first mount: constructing TableApp makes the rows and renders the table into a new
// document. Reading node_count keeps that work from being optimized away.
void FirstMount(benchmark::State& state) {
    for (auto _ : state) {
        TableApp t;
        benchmark::DoNotOptimize(t.app.document().node_count());
    }
}

}  // namespace

BENCHMARK(OneCellChanges)->Unit(benchmark::kMillisecond);
BENCHMARK(EveryRowChanges)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstMount)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
