// State cells, re-render rules, component identity, resources and tasks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/async/background.hpp"
#include "platform/reactive/reactive.hpp"
#include "platform/reactive_testing/test_driver.hpp"

using namespace orvan::reactive;
using orvan::async::in_background;

namespace {

template <class T>
struct Exposed {
    // Filled by the root's render and dereferenced without a check, so it may only be used after
    // the first render.
    std::optional<Signal<T>> cell;
    const Signal<T>& operator*() const { return *cell; }
};

// Render counters for each component, used to see which renders a write caused.
struct Counts {
    int root = 0;
    int a = 0;
    int b = 0;
};

struct ShowsA {
    Counts* counts;
    // The cell comes in as a prop. Reading it with get() inside this render subscribes ShowsA, not
    // the component that passed it.
    Signal<int> cell;
    bool operator==(const ShowsA&) const = default;
    Node render() const {
        ++counts->a;
        return el("i", {}, {text(std::to_string(cell.get()))});
    }
};

struct ShowsB {
    Counts* counts;
    Signal<int> cell;
    bool operator==(const ShowsB&) const = default;
    // Counts its own renders, so the test can confirm that writing a's cell does not render this
    // one again.
    Node render() const {
        ++counts->b;
        return el("b", {}, {text(std::to_string(cell.get()))});
    }
};

}  // namespace

TEST(State, WriteRerendersOnlyItsSubscribers) {
    Counts counts;
    Exposed<int> a_cell;
    Exposed<int> b_cell;
    TestDriver app([&] {
        ++counts.root;
        auto a = use_state<int>(0);
        auto b = use_state<int>(0);
        a_cell.cell = a;
        b_cell.cell = b;
        // The root hands its cells down without calling get(), so it is not subscribed. Writing a
        // then renders only ShowsA: root 1, a 2, b 1.
        return fragment({component<ShowsA>(&counts, a), component<ShowsB>(&counts, b)});
    });
    EXPECT_EQ(app.html(), "<i>0</i><b>0</b>");
    (*a_cell).set(5);
    app.drain();
    EXPECT_EQ(app.html(), "<i>5</i><b>0</b>");
    EXPECT_EQ(counts.root, 1);
    EXPECT_EQ(counts.a, 2);
    EXPECT_EQ(counts.b, 1);
}

TEST(State, WritesInOneHandlerMakeOneRenderPass) {
    int renders = 0;
    TestDriver app([&] {
        ++renders;
        auto x = use_state<int>(0);
        auto y = use_state<int>(0);
        // Three writes in one handler. An update that takes int& changes the value in place, and
        // one that returns a value replaces it. So x goes 0, 1, 11 and y goes 0, 2, all in a
        // single render pass and a single apply call.
        return el("button", {on_click([x, y] {
                      x.set(1);
                      y.update([](int& v) { v += 2; });
                      x.update([](int v) { return v + 10; });
                  })},
                  {text(std::to_string(x.get()) + "," + std::to_string(y.get()))});
    });
    // The apply count after mounting, as a baseline, so exactly one more apply after the click can
    // be checked.
    std::size_t applied = app.document().apply_calls();
    ASSERT_TRUE(app.click(query().tag("button")));
    EXPECT_EQ(app.html(), "<button>11,2</button>");
    EXPECT_EQ(renders, 2);
    EXPECT_EQ(app.document().apply_calls(), applied + 1);
}

TEST(State, PeekDoesNotSubscribeAndInitialiserRunsOnce) {
    int renders = 0;
    int made = 0;
    Exposed<int> cell;
    TestDriver app([&] {
        ++renders;
        // The initialiser runs once, making made 1 and the value 7. peek() does not subscribe, so
        // set(8) causes no render and the page still shows 7.
        auto s = use_state<int>([&] { return ++made * 7; });
        cell.cell = s;
        return text(std::to_string(s.peek()));
    });
    EXPECT_EQ(app.html(), "7");
    (*cell).set(8);
    app.drain();
    EXPECT_EQ(renders, 1);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(app.html(), "7");
}

// Without a type, the cell holds what `init` is or makes, texts as std::string.
TEST(State, TypeComesFromTheInitialValueUnlessGiven) {
    TestDriver app([] {
        const char* pointer = "pointer";
        std::string owned = "owned";
        auto count = use_state(0);
        auto wide = use_state(std::int32_t{-3});
        auto flag = use_state(false);
        // String literals and const char* values deduce to std::string, and a callable is run for
        // the initial value with its result type used. A callable returning const char* also gives
        // std::string.
        auto blank = use_state("");
        auto literal = use_state("note");
        auto from_pointer = use_state(pointer);
        auto from_lvalue = use_state(owned);
        auto made = use_state([] { return std::optional<std::string>("made"); });
        auto made_text = use_state([] { return "made text"; });
        auto given = use_state<std::int64_t>(7);
        auto given_made = use_state<std::string>([] { return "given made"; });
        static_assert(std::is_same_v<decltype(count), Signal<int>>);
        static_assert(std::is_same_v<decltype(wide), Signal<std::int32_t>>);
        static_assert(std::is_same_v<decltype(flag), Signal<bool>>);
        static_assert(std::is_same_v<decltype(blank), Signal<std::string>>);
        static_assert(std::is_same_v<decltype(literal), Signal<std::string>>);
        static_assert(std::is_same_v<decltype(from_pointer), Signal<std::string>>);
        static_assert(std::is_same_v<decltype(from_lvalue), Signal<std::string>>);
        static_assert(std::is_same_v<decltype(made), Signal<std::optional<std::string>>>);
        static_assert(std::is_same_v<decltype(made_text), Signal<std::string>>);
        static_assert(std::is_same_v<decltype(given), Signal<std::int64_t>>);
        static_assert(std::is_same_v<decltype(given_made), Signal<std::string>>);
        return text(std::to_string(count.get()) + "|" + std::to_string(wide.get()) + "|" +
                    (flag.get() ? "true" : "false") + "|" + blank.get() + "|" + literal.get() + "|" +
                    from_pointer.get() + "|" + from_lvalue.get() + "|" + made.get().value_or("none") + "|" +
                    made_text.get() + "|" + std::to_string(given.get()) + "|" + given_made.get());
    });
    EXPECT_EQ(app.html(), "0|-3|false||note|pointer|owned|made|made text|7|given made");
}

namespace {

// A component with its own state, to see whether it was kept.
struct Counter {
    std::string label;
    bool operator==(const Counter&) const = default;
    Node render() const {
        // The click count lives in the component's own state, so it survives only while this
        // Counter instance is kept.
        auto clicks = use_state<int>(0);
        return el("button", {cls("counter"), on_click([clicks] { clicks.update([](int& n) { ++n; }); })},
                  {text(label + ":" + std::to_string(clicks.get()))});
    }
};

struct OtherCounter {
    std::string label;
    bool operator==(const OtherCounter&) const = default;
    Node render() const {
        // Starting at 100 makes a mount of OtherCounter easy to tell apart from a kept Counter.
        auto clicks = use_state<int>(100);
        return el("button", {cls("counter")}, {text(label + ":" + std::to_string(clicks.get()))});
    }
};

}  // namespace

TEST(Identity, SameTypeKeepsStateOtherTypeOrKeyMountsFresh) {
    enum class Show { Counter, CounterRenamed, Other, CounterKeyed };
    Exposed<Show> show;
    TestDriver app([&] {
        auto which = use_state<Show>(Show::Counter);
        show.cell = which;
        switch (which.get()) {
            case Show::Counter: return component<Counter>("a");
            case Show::CounterRenamed: return component<Counter>("b");
            case Show::Other: return component<OtherCounter>("c");
            case Show::CounterKeyed: return component<Counter>("a").key("k");
        }
        return empty();
    });
    // Two clicks on the same kept Counter make a:2.
    ASSERT_TRUE(app.click(query().cls("counter")));
    ASSERT_TRUE(app.click(query().cls("counter")));
    EXPECT_EQ(app.html(), "<button class=\"counter\">a:2</button>");

    (*show).set(Show::CounterRenamed);  // new properties, same component
    app.drain();
    EXPECT_EQ(app.html(), "<button class=\"counter\">b:2</button>");

    (*show).set(Show::Other);
    app.drain();
    // Another component type replaces Counter and mounts fresh with its own state.
    EXPECT_EQ(app.html(), "<button class=\"counter\">c:100</button>");

    (*show).set(Show::Counter);
    app.drain();
    // Counter mounts fresh after OtherCounter, so it starts again at 0. The click below raises it
    // to 1.
    EXPECT_EQ(app.html(), "<button class=\"counter\">a:0</button>");
    ASSERT_TRUE(app.click(query().cls("counter")));

    (*show).set(Show::CounterKeyed);  // same type, another key
    app.drain();
    // The same type under a new key is a new instance, so the count is back to 0 instead of 1.
    EXPECT_EQ(app.html(), "<button class=\"counter\">a:0</button>");
}

TEST(Identity, KeyedItemsKeepTheirStateWhenReordered) {
    Exposed<std::vector<std::string>> items;
    TestDriver app([&] {
        auto list = use_state<std::vector<std::string>>(std::vector<std::string>{"x", "y", "z"});
        items.cell = list;
        std::vector<Node> rows;
        // Each row is keyed by its name, so a reordered Counter keeps its clicks.
        for (const auto& name : list.get()) rows.push_back(component<Counter>(name).key(name));
        return el("div", {}, rows);
    });
    // The clicks leave y at 1 and z at 2. Each click's query matches the text of the current
    // render.
    ASSERT_TRUE(app.click(query().text("y:0")));
    ASSERT_TRUE(app.click(query().text("z:0")));
    ASSERT_TRUE(app.click(query().text("z:1")));
    app.document().record_batches(true);
    (*items).set({"z", "w", "y"});
    app.drain();
    EXPECT_EQ(app.html(),
              "<div><button class=\"counter\">z:2</button><button class=\"counter\">w:0</button>"
              "<button class=\"counter\">y:1</button></div>");
    EXPECT_TRUE(app.document().errors().empty());
    // One node removed, one made, one moved: nothing else.
    std::size_t inserts = 0;
    for (const auto& p : app.document().batches().back()) inserts += p.op == Patch::Op::Insert;
    // The bound is loose: moving z and inserting w must not rebuild every row.
    EXPECT_LE(inserts, 4u);
}

namespace {

// Background work that the test releases; it notes a cancellation.
struct Gate {
    // open releases the background work, started counts work that began, and cancelled counts work
    // that ended with its cancel flag set.
    std::atomic<bool> open{false};
    std::atomic<int> cancelled{0};
    std::atomic<int> started{0};
};

// The work runs through in_background and gets a cancel flag. With heed_cancel the flag ends the
// wait early; without it, the work waits for the gate even after it is cancelled.
orvan::async::Task<std::string> gated_load(std::string query, Gate* gate, bool heed_cancel) {
    // A named lambda: g++ 12 destroys a capturing lambda temporary inside a
    // co_await expression twice.
    auto work = [query, gate, heed_cancel](const std::atomic<bool>& cancelled) {
        ++gate->started;
        while (!gate->open.load() && !(heed_cancel && cancelled.load())) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The count is taken however the loop ended, so an abandoned load that waited for the gate
        // still counts once the gate opens.
        if (cancelled.load()) ++gate->cancelled;
        return "loaded " + query;
    };
    std::string result = co_await in_background(std::move(work));
    co_return result;
}

// Polls for up to ten seconds and returns quietly on timeout, leaving the failure to the
// assertions that follow.
void wait_for(const std::atomic<int>& value, int at_least) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (value.load() < at_least && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

TEST(Resource, ReloadsWhenItsCellChangesAndAnAbandonedLoadNeverLands) {
    Gate gate;
    int loads = 0;
    std::vector<std::string> shown;
    Exposed<std::string> query_cell;
    TestDriver app([&] {
        auto q = use_state<std::string>("a");
        auto unrelated = use_state<int>(0);
        query_cell.cell = q;
        // The loader reads q with get() while it runs, so changing q reloads it. unrelated is not
        // read here, so changing it does not.
        auto result = use_resource([q, &gate, &loads] {
            ++loads;
            return gated_load(q.get(), &gate, false);
        });
        const std::string* value = result.value();
        shown.push_back(value ? *value : "pending");
        return el("p", {on_click([unrelated] { unrelated.set(1); })}, {text(value ? *value : "加载中…")});
    }, false);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(app.html(), "<p>加载中…</p>");

    // A render for another reason does not reload.
    ASSERT_TRUE(app.click(query().tag("p")));
    EXPECT_EQ(loads, 1);

    // Waits until the load of "a" is inside its work, so the change to "b" abandons a load that is
    // still running.
    wait_for(gate.started, 1);
    (*query_cell).set("b");  // the load of "a" is abandoned while its work still runs
    app.drain();
    EXPECT_EQ(loads, 2);
    gate.open = true;
    ASSERT_TRUE(app.settle());
    EXPECT_EQ(app.html(), "<p>loaded b</p>");
    // Every render's shown value is recorded, and the abandoned result "loaded a" never appears
    // among them.
    for (const auto& s : shown) EXPECT_NE(s, "loaded a");
    // The load of "a" ignores cancellation, so it finishes when the gate opens and counts its set
    // cancel flag.
    EXPECT_GE(gate.cancelled.load(), 1);

    // While the next load runs, the last result stays.
    gate.open = false;
    (*query_cell).set("c");
    app.drain();
    // While the load of "c" waits, the resource keeps showing "loaded b".
    EXPECT_EQ(app.html(), "<p>loaded b</p>");
    gate.open = true;
    ASSERT_TRUE(app.settle());
    EXPECT_EQ(app.html(), "<p>loaded c</p>");
}

// A coroutine lambda as the loader: its captures stay alive with its load,
// and what it reads before its first suspension is tracked.
TEST(Resource, CoroutineLoaderThatFinishesAtOnceShowsInTheFirstBatch) {
    std::optional<Signal<int>> base;
    TestDriver app([&] {
        auto b = use_state<int>(40);
        base = b;
        // The coroutine never suspends, so its value is ready within the mount. The captured b and
        // extra live as long as the load.
        auto r = use_resource([b, extra = std::string("+2")]() -> orvan::async::Task<std::string> {
            int v = b.get();
            co_return std::to_string(v) + extra;
        });
        return text(r.value() ? *r.value() : "pending");
    });
    EXPECT_EQ(app.html(), "40+2");
    // A single apply call shows that the result landed in the mount's own batch.
    EXPECT_EQ(app.document().apply_calls(), 1u);
    base->set(1);
    app.drain();
    EXPECT_EQ(app.html(), "1+2");
}

// The two sides of a loader of std::expected, read without unpacking; the
// last result stays while a new load runs.
TEST(Resource, PendingDataAndFailureOfAnExpectedResult) {
    Gate gate;
    std::optional<Signal<bool>> fail_cell;
    TestDriver app([&] {
        auto fail = use_state(false);
        fail_cell = fail;
        auto r = use_resource([fail, &gate]() -> orvan::async::Task<std::expected<std::string, std::string>> {
            // fail is read before the first co_await, so the read is tracked and a change to fail
            // reloads.
            const bool failing = fail.get();
            std::string loaded = co_await gated_load("x", &gate, false);
            if (failing) co_return std::unexpected("failed: " + loaded);
            co_return loaded;
        });
        // data() and failure() point into the two sides of the expected, and each is null when its
        // side is absent.
        static_assert(std::is_same_v<decltype(r.data()), const std::string*>);
        static_assert(std::is_same_v<decltype(r.failure()), const std::string*>);
        std::string shown = r.pending() ? "pending" : "landed";
        shown += r.data() ? " data=" + *r.data() : " no data";
        shown += r.failure() ? " failure=" + *r.failure() : " no failure";
        return text(shown);
    }, false);
    EXPECT_EQ(app.html(), "pending no data no failure");

    gate.open = true;
    ASSERT_TRUE(app.settle());
    EXPECT_EQ(app.html(), "landed data=loaded x no failure");

    gate.open = false;
    fail_cell->set(true);
    app.drain();
    // The reload waits at the gate, so the previous data stays on show.
    EXPECT_EQ(app.html(), "landed data=loaded x no failure");
    gate.open = true;
    ASSERT_TRUE(app.settle());
    EXPECT_EQ(app.html(), "landed no data failure=failed: loaded x");

    // The gate is still open, so this load finishes and settle shows the data again.
    fail_cell->set(false);
    ASSERT_TRUE(app.settle());
    EXPECT_EQ(app.html(), "landed data=loaded x no failure");
}

namespace {

struct Worker {
    Gate* gate;
    bool* resumed;
    bool operator==(const Worker&) const = default;
    Node render() const {
        // Both the resource and the task heed cancellation, so unmounting ends them without
        // opening the gate.
        auto r = use_resource([gate = gate] { return gated_load("r", gate, true); });
        // The spawned task is tied to this component. resumed shows whether its body continued
        // past the await.
        spawn([gate = gate, resumed = resumed]() -> orvan::async::Task<void> {
            co_await gated_load("t", gate, true);
            *resumed = true;
        });
        return el("span", {}, {text(r.value() ? *r.value() : "working")});
    }
};

}  // namespace

TEST(Tasks, UnmountCancelsTasksAndResources) {
    Gate gate;
    bool resumed = false;
    Exposed<bool> shown;
    TestDriver app([&] {
        auto show = use_state<bool>(true);
        shown.cell = show;
        return show.get() ? component<Worker>(&gate, &resumed) : el("p", {}, {text("gone")});
    }, false);
    app.drain();
    // Both pieces of work, the resource and the task, have to be running before the unmount.
    wait_for(gate.started, 2);
    EXPECT_EQ(app.html(), "<span>working</span>");
    (*shown).set(false);
    ASSERT_TRUE(app.settle());
    EXPECT_EQ(app.html(), "<p>gone</p>");
    // Both pieces of work saw cancellation: the resource and the task, so the count is 2.
    EXPECT_EQ(gate.cancelled.load(), 2);
    EXPECT_FALSE(resumed);
    EXPECT_EQ(app.executor().outstanding(), 0);
}

TEST(Tasks, SpawnFromAHandlerStartsAtOnce) {
    Gate gate;
    TestDriver app([&] {
        auto busy = use_state<bool>(false);
        auto log = use_state<std::string>("");
        return el("button", {disabled(busy.get()), on_click([busy, log, &gate] {
                      // spawn runs the task at once up to its first suspension, so busy is already
                      // true when it is peeked below.
                      spawn([busy, log, &gate]() -> orvan::async::Task<void> {
                          busy.set(true);
                          std::string got = co_await gated_load("x", &gate, false);
                          log.set(got);
                          busy.set(false);
                      });
                      // The task ran up to its first wait already.
                      log.set(busy.peek() ? "busy" : "idle");
                  })},
                  {text(log.get())});
    });
    ASSERT_TRUE(app.click(query().tag("button")));
    // busy disables the button and the handler logged "busy". The gate is still closed, so the
    // task is still waiting.
    EXPECT_EQ(app.html(), "<button disabled=\"\">busy</button>");
    gate.open = true;
    ASSERT_TRUE(app.settle());
    EXPECT_EQ(app.html(), "<button>loaded x</button>");
}

TEST(HooksDeathTest, ChangedHookOrderStopsWithAMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            TestDriver app([] {
                auto flip = use_state<bool>(false);
                // After the click, the second render calls one more hook than the first, which
                // aborts with the hook-order message.
                if (flip.get()) use_state<int>(0);
                return el("button", {on_click([flip] { flip.set(true); })});
            });
            app.click(query().tag("button"));
        },
        "hooks must run in the same order");
}

namespace {

// Shows one of four shapes, chosen by its own cell.
struct Shape {
    // Points at an optional owned by the test, and each render stores this instance's cell there.
    std::optional<Signal<int>>* expose;
    bool operator==(const Shape&) const = default;
    Node render() const {
        auto mode = use_state<int>(0);
        *expose = mode;
        // mode % 4 picks the shape: 0 nothing, 1 a text, 2 an element, 3 several nodes including
        // an empty.
        switch (mode.get() % 4) {
            case 1: return text("T");
            case 2: return el("b", {}, {text("B")});
            case 3: return fragment({text("x"), empty(), el("i")});
            default: return empty();
        }
    }
};

std::string shape_html(int mode) {
    switch (mode % 4) {
        case 1: return "T";
        case 2: return "<b>B</b>";
        case 3: return "x<i></i>";
        default: return "";
    }
}

}  // namespace

// A component that renders again on its own finds its place between its
// siblings, whatever it showed before (nothing, a text, an element, several).
TEST(Identity, ComponentRenderedAloneLandsInItsPlace) {
    std::optional<Signal<int>> first;
    std::optional<Signal<int>> second;
    TestDriver app([&] {
        return el("div", {}, {
            text("a"),
            component<Shape>(&first),
            fragment({empty(), component<Shape>(&second), empty()}),
            text("z"),
        });
    });
    // Sixteen steps cover every pair of shapes, with a = step % 4 and b = (step / 4) % 4. For
    // example, step 6 gives a 2 and b 1.
    for (int step = 1; step <= 16; ++step) {
        int a = step % 4;
        int b = (step / 4) % 4;
        first->set(a);
        second->set(b);
        app.drain();
        ASSERT_EQ(app.html(), "<div>a" + shape_html(a) + shape_html(b) + "z</div>") << "step " << step;
        // Each on its own, too.
        second->set(b + 1);
        app.drain();
        ASSERT_EQ(app.html(), "<div>a" + shape_html(a) + shape_html(b + 1) + "z</div>") << "step " << step;
    }
    EXPECT_TRUE(app.document().errors().empty());
}
