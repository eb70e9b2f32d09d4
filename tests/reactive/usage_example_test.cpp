// A page written the way the console's pages are: state cells, a resource
// that reloads on a counter, an input bound to a cell, and a button that
// starts a task. Doubles as the example for page writers.
#include <gtest/gtest.h>

#include <atomic>
#include <expected>
#include <mutex>
#include <string>
#include <vector>

#include "platform/async/background.hpp"
#include "platform/reactive/reactive.hpp"
#include "platform/reactive_testing/test_driver.hpp"

using namespace orvan::reactive;
using orvan::async::in_background;

namespace {

// Stands in for the service: blocking calls, run off the main thread.
struct NoteStore {
    std::mutex mutex;
    std::vector<std::string> notes;
};
NoteStore store;

Task<std::expected<std::vector<std::string>, std::string>> fetch_notes() {
    auto work = [](const std::atomic<bool>&) {
        std::lock_guard lock(store.mutex);
        return std::expected<std::vector<std::string>, std::string>(store.notes);
    };
    auto result = co_await in_background(std::move(work));
    co_return result;
}

Task<std::expected<void, std::string>> save_note(std::string note) {
    auto work = [note](const std::atomic<bool>&) -> std::expected<void, std::string> {
        if (note.empty()) return std::unexpected(std::string("empty note"));
        std::lock_guard lock(store.mutex);
        store.notes.push_back(note);
        return {};
    };
    auto result = co_await in_background(std::move(work));
    co_return result;
}

// The action: parameters by value, so the task owns what it uses.
Task<void> add_note(std::string note, Signal<bool> busy, Signal<std::string> error, Signal<int> reload) {
    busy.set(true);
    auto saved = co_await save_note(note);
    if (saved) {
        error.set("");
        reload.update([](int& n) { ++n; });
    } else {
        error.set(saved.error());
    }
    busy.set(false);
}

struct Notes {
    Node render() const {
        auto draft = use_state<std::string>("");
        auto error = use_state<std::string>("");
        auto busy = use_state<bool>(false);
        auto reload = use_state<int>(0);
        auto notes = use_resource([reload] {
            reload.get();  // read before the first suspension: a new load when it changes
            return fetch_notes();
        });

        Node list;
        if (const auto* loaded = notes.value()) {
            std::vector<Node> items;
            for (const auto& n : loaded->value()) items.push_back(el("li", {}, {text(n)}));
            list = el("ul", {}, items);
        } else {
            list = el("div", {cls("muted")}, {text("加载中…")});
        }

        return el("div", {cls("card")}, {
            el("h3", {cls("card-title")}, {text("笔记")}),
            error.get().empty() ? empty() : el("div", {cls("error")}, {text("⚠ " + error.get())}),
            el("label", {}, {text("内容")}),
            el("input", {cls("input"), attr("value", draft.get()), attr("placeholder", ""),
                         on_input([draft](const Event& e) { draft.set(e.value()); })}),
            el("button", {cls("btn primary"), disabled(busy.get()),
                          on_click([=] { spawn(add_note(draft.peek(), busy, error, reload)); })},
               {text("添加")}),
            list,
        });
    }
};

}  // namespace

TEST(UsageExample, AddsANoteAndReloadsTheList) {
    TestDriver app([] { return component<Notes>(); });
    EXPECT_EQ(app.html(),
              "<div class=\"card\"><h3 class=\"card-title\">笔记</h3><label>内容</label>"
              "<input class=\"input\" value=\"\" placeholder=\"\">"
              "<button class=\"btn primary\">添加</button><ul></ul></div>");

    ASSERT_TRUE(app.click(query().tag("button")));
    ASSERT_TRUE(app.settle());
    EXPECT_TRUE(app.find(query().cls("error").text("⚠ empty note")));

    ASSERT_TRUE(app.type(query().tag("input"), "买牛奶"));
    ASSERT_TRUE(app.click(query().tag("button")));
    ASSERT_TRUE(app.settle());
    EXPECT_FALSE(app.find(query().cls("error")));
    EXPECT_TRUE(app.find(query().tag("li").text("买牛奶")));
    EXPECT_EQ(app.property(*app.find(query().tag("input")), "value"), "买牛奶");
}
