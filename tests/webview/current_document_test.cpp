// Runtime::current_document(), which the window replays into a page that
// lost its document: applied to an empty document, it must give the very
// document that the patch stream built, under the same ids, so that later
// batches and events still fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/queue_executor.hpp"
#include "platform/reactive_testing/headless_document.hpp"
#include "platform/reactive/reactive.hpp"
#include "platform/reactive/runtime.hpp"

using namespace orvan::reactive;

namespace {

struct Counter {
    bool operator==(const Counter&) const = default;
    Node render() const {
        auto clicks = use_state<int>(0);
        return el("button", {attr("id", "count"), on_click([clicks] { clicks.update([](int& n) { ++n; }); })},
                  {text("点了 " + std::to_string(clicks.get()))});
    }
};

// Keyed rows, a fragment, a component that comes and goes, attributes that
// change order, and form controls whose properties the HTML does not show.
Node busy_root() {
    auto rows = use_state<std::vector<std::string>>(std::vector<std::string>{"一", "二", "三"});
    auto shown = use_state<bool>(true);
    auto note = use_state<std::string>("");
    auto picked = use_state<std::string>("b");
    auto ticked = use_state<bool>(false);
    std::vector<Node> items;
    for (const auto& row : rows.get()) items.push_back(el("li", {}, {text(row)}).key(row));
    return el("div", {attr_if(ticked.get(), "data-ticked", "1"), attr("id", "box")}, {
        shown.get() ? component<Counter>() : empty(),
        fragment({text("前"), el("b", {}, {text(note.get())}), text("后")}),
        el("textarea", {attr("id", "note"), attr("value", note.get()),
                        on_input([note](const std::string& value) { note.set(value); })}),
        el("select", {attr("id", "pick"), attr("value", picked.get()),
                      on_input([picked](const std::string& value) { picked.set(value); })},
           {el("option", {attr("value", "a")}, {text("A")}), el("option", {attr("value", "b")}, {text("B")})}),
        el("input", {attr("id", "tick"), attr("type", "checkbox"), checked(ticked.get()),
                     on_input([ticked](const std::string& value) { ticked.set(value == "true"); })}),
        el("button", {attr("id", "shuffle"), on_click([rows] {
                          rows.update([](auto& list) {
                              std::rotate(list.begin(), list.begin() + 1, list.end());
                              list.push_back("四");
                          });
                      })}, {text("换")}),
        el("button", {attr("id", "toggle"), on_click([shown] { shown.update([](bool& on) { on = !on; }); })},
           {text("切换")}),
        el("ul", {}, items),
    });
}

// The live document, and from a point on a rebuilt one that gets the same batches.
class Mirror final : public Host {
public:
    void apply(const PatchList& patches) override {
        live.apply(patches);
        if (rebuilt) rebuilt->apply(patches);
    }
    void open_external(const std::string&) override {}

    HeadlessDocument live;
    std::optional<HeadlessDocument> rebuilt;
};

class CurrentDocumentTest : public ::testing::Test {
protected:
    std::optional<NodeId> find(const std::string& id) const {
        for (NodeId node : host_.live.descendants()) {
            if (host_.live.attribute(node, "id") == id) return node;
        }
        return std::nullopt;
    }
    void click(const std::string& id) {
        runtime_.dispatch({.target = find(id).value(), .type = "click"});
        executor_.run_until_idle();
    }
    void input(const std::string& id, const std::string& value) {
        host_.live.set_property(find(id).value(), "value", value);
        runtime_.dispatch({.target = find(id).value(), .type = "input", .value = value});
        executor_.run_until_idle();
    }

    void rebuild() {
        host_.rebuilt.emplace();
        host_.rebuilt->apply(runtime_.current_document());
    }

    // Same HTML, same ids in the same places, same properties.
    void expect_same_documents(const char* when) {
        const HeadlessDocument& live = host_.live;
        const HeadlessDocument& rebuilt = *host_.rebuilt;
        EXPECT_EQ(rebuilt.inner_html(), live.inner_html()) << when;
        ASSERT_EQ(rebuilt.descendants(), live.descendants()) << when;
        for (NodeId node : live.descendants()) {
            EXPECT_EQ(rebuilt.node(node)->properties, live.node(node)->properties) << when << ", node " << node;
            EXPECT_EQ(rebuilt.text_content(node), live.text_content(node)) << when << ", node " << node;
        }
        EXPECT_EQ(rebuilt.node_count(), live.node_count()) << when;
        EXPECT_TRUE(rebuilt.errors().empty()) << when << ": " << rebuilt.errors().front();
        EXPECT_TRUE(live.errors().empty()) << when;
    }

    orvan::async::QueueExecutor executor_;
    Mirror host_;
    Runtime runtime_{host_, busy_root};
};

}  // namespace

TEST_F(CurrentDocumentTest, IsEmptyBeforeMount) { EXPECT_TRUE(runtime_.current_document().empty()); }

TEST_F(CurrentDocumentTest, RebuildsTheDocumentUnderTheSameIds) {
    runtime_.mount();
    executor_.run_until_idle();
    click("count");
    click("shuffle");
    click("toggle");  // the counter goes: its ids are free again
    click("toggle");  // and comes back under new ones
    click("count");
    input("note", "<写> & \"读\"");
    input("pick", "a");
    runtime_.dispatch({.target = find("tick").value(), .type = "input", .value = "true"});
    executor_.run_until_idle();
    ASSERT_NE(host_.live.inner_html().find("data-ticked"), std::string::npos);

    const std::size_t renders = host_.live.apply_calls();
    rebuild();
    expect_same_documents("after the rebuild");
    EXPECT_EQ(host_.live.apply_calls(), renders) << "asking for the document rendered";
    EXPECT_EQ(host_.rebuilt->property(find("note").value(), "value"), "<写> & \"读\"");
    EXPECT_EQ(host_.rebuilt->property(find("pick").value(), "value"), "a");
    EXPECT_EQ(host_.rebuilt->property(find("tick").value(), "checked"), "true");
}

TEST_F(CurrentDocumentTest, LaterBatchesFitTheRebuiltDocument) {
    runtime_.mount();
    executor_.run_until_idle();
    click("shuffle");
    rebuild();

    click("shuffle");  // moves keyed rows by id
    expect_same_documents("after a move");
    click("toggle");  // removes a component's nodes by id
    expect_same_documents("after a removal");
    input("note", "新");
    expect_same_documents("after typing");
    click("toggle");
    click("count");
    expect_same_documents("after the component came back");
    EXPECT_NE(host_.rebuilt->inner_html().find("点了 1"), std::string::npos);
}
