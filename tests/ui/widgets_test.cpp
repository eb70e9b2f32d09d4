// The shared widgets' element trees, rendered into the headless document.
#include "ui/widgets.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/reactive/reactive.hpp"
#include "platform/reactive_testing/test_driver.hpp"

namespace orvan::ui {
namespace {

using namespace orvan::reactive;

// Mounts the widget alone in a fresh headless document and returns its HTML.
std::string rendered(std::function<Node()> widget) {
    TestDriver app(std::move(widget));
    return app.html();
}

// ErrorBox puts "⚠ " before its text under class error, and OkBox puts "✓ " under class okmsg.
// Only the empty text renders nothing: one space still gives a box, a leading ⚠ is added again,
// and markup is escaped as text.
TEST(MessageBoxes, ShowTheSignedTextOrNothing) {
    struct Case {
        const char* name;
        bool error;
        std::string message;
        std::string html;
    };
    const Case cases[] = {
        {"empty error", true, "", ""},
        {"empty success", false, "", ""},
        {"one space", true, " ", "<div class=\"error\">⚠  </div>"},
        {"already signed", true, "⚠ 已停止", "<div class=\"error\">⚠ ⚠ 已停止</div>"},
        {"success", false, "已追加", "<div class=\"okmsg\">✓ 已追加</div>"},
        {"markup stays text", true, "<b>&", "<div class=\"error\">⚠ &lt;b&gt;&amp;</div>"},
        {"service error", true, "[401] invalid email or password",
         "<div class=\"error\">⚠ [401] invalid email or password</div>"},
    };
    for (const Case& c : cases) {
        const std::string html =
            rendered([&] { return c.error ? ErrorBox(c.message) : OkBox(c.message); });
        EXPECT_EQ(html, c.html) << c.name;
    }
}

// Empty boxes add no node at all, not even an empty element, so the document has no descendants.
TEST(MessageBoxes, EmptyTextPutsNoNodeIntoThePage) {
    TestDriver app([] { return fragment({ErrorBox(""), OkBox("")}); });
    EXPECT_TRUE(app.document().descendants().empty());
}

// The children follow the heading as given. A fragment's elements sit directly in the card, and an
// empty title still gives an empty h3.
TEST(Card, HeadingThenTheCallersChildren) {
    EXPECT_EQ(rendered([] { return Card("新增", el("p", {}, {text("正文")})); }),
              "<div class=\"card\"><h3 class=\"card-title\">新增</h3><p>正文</p></div>");
    EXPECT_EQ(rendered([] { return Card("", fragment({el("i"), el("b")})); }),
              "<div class=\"card\"><h3 class=\"card-title\"></h3><i></i><b></b></div>");
}

// Both spans appear even when label and value are empty.
TEST(Stat, LabelAndValueAlwaysPresent) {
    EXPECT_EQ(rendered([] { return Stat("版本", "0.9.3"); }),
              "<div class=\"stat\"><span class=\"stat-label\">版本</span>"
              "<strong class=\"stat-value\">0.9.3</strong></div>");
    EXPECT_EQ(rendered([] { return Stat("", ""); }),
              "<div class=\"stat\"><span class=\"stat-label\"></span><strong class=\"stat-value\"></strong></div>");
}

TEST(Loading, MutedLoadingText) {
    EXPECT_EQ(rendered([] { return Loading(); }), "<div class=\"muted\">加载中…</div>");
}

// Label, then an input whose class, value and placeholder come in that order. A placeholder not
// given is written as an empty attribute, and a quote in the value becomes &quot;.
TEST(Field, LabelAndInputWithAttributesInOrder) {
    auto ignore = [](const Event&) {};
    EXPECT_EQ(rendered([&] { return Field("主题", "", ignore); }),
              "<label>主题</label><input class=\"input\" value=\"\" placeholder=\"\">");
    EXPECT_EQ(rendered([&] { return Field("邮箱", "a\"b", ignore, "you@example.com"); }),
              "<label>邮箱</label><input class=\"input\" value=\"a&quot;b\" placeholder=\"you@example.com\">");
}

// A caller as the pages are written: one text cell per field, shown back.
struct OneField {
    // One text cell, and the field's handler stores each event's value into it.
    Node render() const {
        auto subject = use_state<std::string>(std::string());
        return fragment({
            Field("主题", subject.get(), [subject](const Event& event) { subject.set(event.value()); }),
            el("p", {}, {text("[" + subject.get() + "]")}),
        });
    }
};

// Typed text is kept with its spaces, and both the input's value property and its value attribute
// follow it. Typing an empty text clears them and the shown text.
TEST(Field, TypedTextIsStoredExactly) {
    TestDriver app([] { return component<OneField>(); });
    ASSERT_TRUE(app.type(query().tag("input"), "  a  "));
    EXPECT_EQ(app.text(*app.find(query().tag("p"))), "[  a  ]");
    const auto input = *app.find(query().tag("input"));
    EXPECT_EQ(app.property(input, "value"), "  a  ");
    EXPECT_EQ(app.attribute(input, "value"), "  a  ");

    ASSERT_TRUE(app.type(query().tag("input"), ""));
    EXPECT_EQ(app.text(*app.find(query().tag("p"))), "[]");
    EXPECT_EQ(app.property(input, "value"), "");
}

}  // namespace
}  // namespace orvan::ui
