// Element trees as the document shows them, the input contract, and how
// clicks and inputs reach listeners.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <optional>
#include <ranges>
#include <string>
#include <vector>

#include "platform/reactive/reactive.hpp"
#include "platform/reactive_testing/test_driver.hpp"

using namespace orvan::reactive;

namespace {

// Exposes a root's cells to the test body.
template <class T>
struct Exposed {
    // Filled by the root's first render. operator* dereferences without a check, so it may only be
    // used after the driver has rendered.
    std::optional<Signal<T>> cell;
    const Signal<T>& operator*() const { return *cell; }
};

// Flattens the recorded batches and keeps the patches of one op in order. It sees only the batches
// recorded after record_batches(true).
std::vector<Patch> patches_of(const HeadlessDocument& document, Patch::Op op) {
    std::vector<Patch> out;
    for (const auto& batch : document.batches()) {
        for (const auto& p : batch) {
            if (p.op == op) out.push_back(p);
        }
    }
    return out;
}

}  // namespace

TEST(Elements, RenderTheListedTreeExactly) {
    TestDriver app([] {
        return fragment({
            el("label", {}, {text("邮箱")}),
            el("input", {cls("input"), attr("value", ""), attr("placeholder", "")}),
            el("div", {cls("card")}, {
                el("h3", {cls("card-title")}, {text("标题")}),
                empty(),
                fragment({text("a"), text("b")}),
            }),
            el("br"),
        });
    });
    // empty() and the fragments leave nothing in the page, the fragment's two texts join as "ab",
    // and the void input and br get no end tag.
    EXPECT_EQ(app.html(),
              "<label>邮箱</label><input class=\"input\" value=\"\" placeholder=\"\">"
              "<div class=\"card\"><h3 class=\"card-title\">标题</h3>ab</div><br>");
    EXPECT_TRUE(app.document().errors().empty());
}

TEST(Elements, TextsNeverBecomeMarkup) {
    TestDriver app([] {
        return el("p", {attr("title", "\"<&>\"")}, {text("<b>&amp;</b>\xC2\xA0")});
    });
    // Quotes, angle brackets and ampersands are escaped in the attribute and in the text, and
    // reading the text back gives the exact original string.
    EXPECT_EQ(app.html(), "<p title=\"&quot;&lt;&amp;&gt;&quot;\">&lt;b&gt;&amp;amp;&lt;/b&gt;&nbsp;</p>");
    auto p = app.find(query().tag("p"));
    ASSERT_TRUE(p);
    EXPECT_EQ(app.text(*p), "<b>&amp;</b>\xC2\xA0");
}

TEST(Elements, EmptyPutsNothingIntoThePage) {
    TestDriver app([] { return fragment({empty(), el("div", {}, {empty()}), empty()}); });
    EXPECT_EQ(app.html(), "<div></div>");
    // Three empty() calls and an empty div give only the mount element and the div.
    EXPECT_EQ(app.document().node_count(), 2u);  // the mount element and the div
}

TEST(Elements, RepeatedAttributeKeepsFirstPlaceAndLastValue) {
    TestDriver app([] { return el("a", {cls("x"), attr("href", "/a"), cls("y")}); });
    // The repeated class keeps the first class's position before href, but takes the later value
    // "y".
    EXPECT_EQ(app.html(), "<a class=\"y\" href=\"/a\"></a>");
}

// A boolean attribute that comes and goes keeps the attribute order of a
// fresh render, so the patched document equals a freshly built one.
TEST(Elements, BooleanAttributeFollowsItsFlagInPlace) {
    Exposed<bool> busy;
    TestDriver app([&] {
        auto flag = use_state<bool>(false);
        busy.cell = flag;
        // disabled(false) emits no attribute at all, and disabled(true) emits disabled="" in its
        // listed place between class and type.
        return el("button", {cls("btn primary"), disabled(flag.get()), attr("type", "button")}, {text("登录")});
    });
    EXPECT_EQ(app.html(), "<button class=\"btn primary\" type=\"button\">登录</button>");
    (*busy).set(true);
    app.drain();
    EXPECT_EQ(app.html(), "<button class=\"btn primary\" disabled=\"\" type=\"button\">登录</button>");
    (*busy).set(false);
    app.drain();
    EXPECT_EQ(app.html(), "<button class=\"btn primary\" type=\"button\">登录</button>");
    EXPECT_TRUE(app.document().errors().empty());
}

// The input shows its cell's text: whatever the handler stores comes back,
// and a render for another reason writes the value again.
TEST(Elements, InputValueIsWrittenAtEveryRender) {
    Exposed<int> other;
    TestDriver app([&] {
        auto name = use_state<std::string>("");
        auto unrelated = use_state<int>(0);
        other.cell = unrelated;
        return fragment({
            el("input", {cls("upper"), attr("value", name.get()), on_input([name](const std::string& v) {
                             std::string upper = v;
                             for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                             name.set(upper);
                         })}),
            el("input", {cls("ignores"), attr("value", "fixed"), on_input([] {})}),
            el("span", {}, {text(std::to_string(unrelated.get()))}),
        });
    });
    app.document().record_batches(true);
    auto upper = *app.find(query().cls("upper"));
    auto ignores = *app.find(query().cls("ignores"));
    EXPECT_EQ(app.property(upper, "value"), "");

    // Typing "  a  " becomes "  A  " in both the property and the attribute. This is the one
    // attribute change, from "" to "  A  ".
    app.type(upper, "  a  ");
    EXPECT_EQ(app.property(upper, "value"), "  A  ");
    EXPECT_EQ(app.attribute(upper, "value"), "  A  ");

    // The user typed, nothing stored it: the document still shows the typing
    // until the next render writes the element's own value back.
    app.type(ignores, "typed");
    EXPECT_EQ(app.property(ignores, "value"), "typed");
    (*other).set(1);
    app.drain();
    // The render caused by the unrelated cell writes "fixed" back over the text the user typed.
    EXPECT_EQ(app.property(ignores, "value"), "fixed");
    EXPECT_EQ(app.property(upper, "value"), "  A  ");

    // Unchanged values were written as properties, never as attributes again.
    std::size_t writes = 0;
    for (const auto& p : patches_of(app.document(), Patch::Op::SetProperty)) writes += p.name == "value";
    // Two renders after mounting, one from typing and one from the unrelated cell, each write the
    // value of both inputs: 2 × 2 = 4.
    EXPECT_EQ(writes, 4u);  // two renders after mounting, two inputs each
    // Only the change of the upper input's value from "" reaches the attributes.
    EXPECT_EQ(patches_of(app.document(), Patch::Op::SetAttribute).size(), 1u);
    EXPECT_EQ(app.html(), "<input class=\"upper\" value=\"  A  \"><input class=\"ignores\" value=\"fixed\"><span>1</span>");
}

TEST(Elements, CheckBoxStateIsAPropertyWrittenAtEveryRender) {
    TestDriver app([] {
        auto on = use_state<bool>(false);
        return fragment({
            el("input", {attr("type", "checkbox"), checked(on.get()),
                         on_input([on](const Event& e) { on.set(e.value() == "true"); })}),
            el("span", {}, {text(on.get() ? "on" : "off")}),
        });
    });
    auto box = *app.find(query().tag("input"));
    // The checked property reads as the text "false" or "true".
    EXPECT_EQ(app.property(box, "checked"), "false");
    EXPECT_EQ(app.html(), "<input type=\"checkbox\"><span>off</span>");
    // set_checked fires the input handler with the value "true", and the render that follows adds
    // the checked attribute.
    app.set_checked(box, true);
    EXPECT_EQ(app.property(box, "checked"), "true");
    EXPECT_EQ(app.html(), "<input type=\"checkbox\" checked=\"\"><span>on</span>");
    app.set_checked(box, false);
    EXPECT_EQ(app.property(box, "checked"), "false");
    EXPECT_EQ(app.html(), "<input type=\"checkbox\"><span>off</span>");
}

TEST(Elements, MapNodesMakesOneNodePerItemInOrder) {
    const std::vector<std::string> names{"b", "a", "c"};
    TestDriver app([&] {
        return fragment({
            el("ul", {}, map_nodes(names, [](const std::string& name) { return el("li", {}, {text(name)}); })),
            el("ol", {}, map_nodes(names, [](const std::string& name, std::size_t index) {
                   return el("li", {}, {text(std::to_string(index) + name)});
               })),
            el("p", {}, map_nodes(std::vector<int>{}, [](int) { return text("never"); })),
            // A range that is neither sized nor a container, read once.
            el("b", {}, map_nodes(names | std::views::filter([](const std::string& n) { return n != "a"; }),
                                  [](const std::string& name) { return text(name); })),
        });
    });
    // The empty vector gives an empty p, and the filtered view drops "a", leaving "bc".
    EXPECT_EQ(app.html(), "<ul><li>b</li><li>a</li><li>c</li></ul><ol><li>0b</li><li>1a</li><li>2c</li></ol><p></p>"
                          "<b>bc</b>");
}

TEST(Events, BubbleToAncestorsUntilStopped) {
    std::vector<std::string> calls;
    TestDriver app([&] {
        // The outer handler takes no Event, yet still hears clicks that bubble up from its
        // buttons.
        return el("div", {cls("outer"), on_click([&] { calls.push_back("outer"); })}, {
            el("button", {cls("plain"), on_click([&](Event&) { calls.push_back("plain"); })}, {
                el("span", {cls("label")}, {text("x")}),
            }),
            el("button", {cls("stopper"), on_click([&](Event& e) {
                              calls.push_back("stopper");
                              e.stop_propagation();
                          })}),
        });
    });
    // The click lands on the span, which has no handler, and bubbles to plain and then to outer.
    ASSERT_TRUE(app.click(query().cls("label")));
    // stopper stops propagation, so outer does not hear this click.
    ASSERT_TRUE(app.click(query().cls("stopper")));
    EXPECT_EQ(calls, (std::vector<std::string>{"plain", "outer", "stopper"}));
}

TEST(Events, InputEventChangesNothingByItself) {
    TestDriver app([] {
        // The handler ignores the input, so nothing re-renders and nothing is written back.
        return el("div", {}, {el("input", {attr("value", "kept"), on_input([] {})})});
    });
    auto input = *app.find(query().tag("input"));
    app.type(input, "new");
    // Typing changes the value property only. The attribute and the serialised HTML keep "kept".
    EXPECT_EQ(app.attribute(input, "value"), "kept");
    EXPECT_EQ(app.html(), "<div><input value=\"kept\"></div>");
}

TEST(Events, UnhandledLinkClicksOpenOutside) {
    std::vector<std::string> handled;
    TestDriver app([&] {
        return el("div", {on_click([&] { handled.push_back("div"); })}, {
            el("a", {cls("plain"), attr("href", "https://example.org/a")}, {el("span", {}, {text("A")})}),
            el("a", {cls("handled"), attr("href", "https://example.org/b"), on_click([&] { handled.push_back("b"); })}),
            el("a", {cls("declined"), attr("href", "https://example.org/c"), on_click([](Event& e) { e.decline(); })}),
            el("a", {cls("empty"), attr("href", "")}),
            el("a", {cls("none")}),
        });
    });
    // The span is inside the plain link, so its click opens plain's href a second time.
    for (const char* c : {"plain", "handled", "declined", "empty", "none"}) ASSERT_TRUE(app.click(query().cls(c)));
    ASSERT_TRUE(app.click(query().tag("span")));
    // Only links whose click no handler took open outside: plain twice, and declined because its
    // handler called decline(). The empty and missing hrefs open nothing, and the div's handler
    // does not count as taking the click.
    EXPECT_EQ(app.opened_external(),
              (std::vector<std::string>{"https://example.org/a", "https://example.org/c", "https://example.org/a"}));
    // The div above the links hears every click, and does not count for them.
    EXPECT_EQ(handled, (std::vector<std::string>{"div", "b", "div", "div", "div", "div", "div"}));
}

TEST(Events, ClickOnARemovedNodeIsIgnored) {
    int clicks = 0;
    Exposed<bool> shown;
    TestDriver app([&] {
        auto show = use_state<bool>(true);
        shown.cell = show;
        // Flipping the flag swaps the button for a p, which removes the button's node from the
        // document.
        return show.get() ? el("button", {on_click([&] { ++clicks; })}) : el("p");
    });
    auto button = *app.find(query().tag("button"));
    (*shown).set(false);
    app.drain();
    (*shown).set(true);  // the new button may reuse the old one's slot
    app.drain();
    // The saved handle refers to the removed button, so clicking it runs no handler even if the
    // new button took the old slot.
    app.click(button);
    EXPECT_EQ(clicks, 0);
    // A fresh query finds the new button, and its handler runs.
    ASSERT_TRUE(app.click(query().tag("button")));
    EXPECT_EQ(clicks, 1);
}
