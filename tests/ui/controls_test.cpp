// The form controls besides Field: the masked input, the text area and the
// check box, as the document shows them and as their handlers hear them.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/reactive/reactive.hpp"
#include "platform/reactive_testing/test_driver.hpp"
#include "ui/widgets.hpp"

namespace orvan::ui {
namespace {

using namespace orvan::reactive;

// Each control's markup must match exactly, attribute order included, and a handler that ignores
// events is enough here.
TEST(Controls, RenderTheListedElementsExactly) {
    const auto ignore = [](const Event&) {};
    struct Case {
        const char* name;
        std::function<Node()> control;
        std::string html;
    };
    // Markup characters in a value come out as entities. A text area keeps its newlines and spaces
    // inside a value attribute and has no child text. A check box carries an empty checked
    // attribute only when set.
    const Case cases[] = {
        {"sign-in password", [&] { return PasswordField("密码", "", ignore); },
         "<label>密码</label><input class=\"input\" type=\"password\" value=\"\">"},
        {"API key with markup characters", [&] { return PasswordField("API Key", "sk \"<&>", ignore); },
         "<label>API Key</label><input class=\"input\" type=\"password\" value=\"sk &quot;&lt;&amp;&gt;\">"},
        {"empty text area", [&] { return TextArea("", ignore); },
         "<textarea class=\"input\" rows=\"6\" value=\"\"></textarea>"},
        {"text area with lines", [&] { return TextArea("# 标题\n\n  正文 ", ignore); },
         "<textarea class=\"input\" rows=\"6\" value=\"# 标题\n\n  正文 \"></textarea>"},
        {"check box clear", [&] { return CheckBox("发布", false, ignore); },
         "<label class=\"row\" style=\"gap:6px\"><input type=\"checkbox\"><span>发布</span></label>"},
        {"check box set", [&] { return CheckBox("发布", true, ignore); },
         "<label class=\"row\" style=\"gap:6px\"><input type=\"checkbox\" checked=\"\"><span>发布</span></label>"},
    };
    for (const Case& c : cases) {
        // A fresh driver per case, so no state carries from one control to the next.
        TestDriver app(c.control);
        EXPECT_EQ(app.html(), c.html) << c.name;
    }
}

// A form as the editors write theirs: one cell per control, shown back, and
// every text a handler heard.
struct Form {
    // Points at the test's vector, which outlives the driver, and every handler appends the value
    // it heard to it.
    std::vector<std::string>* heard;
    // The defaulted equality compares only the pointer.
    bool operator==(const Form&) const = default;
    Node render() const {
        auto password = use_state("");
        auto content = use_state("");
        auto published = use_state(false);
        // Builds a handler that records the event's value and then stores that same value in the
        // cell, so the heard text and the shown text are one string.
        auto hear = [heard = heard](const Signal<std::string>& cell) {
            return [heard, cell](const Event& event) {
                heard->push_back(event.value());
                cell.set(event.value());
            };
        };
        return fragment({
            PasswordField("密码", password.get(), hear(password)),
            TextArea(content.get(), hear(content)),
            CheckBox("发布", published.get(), [heard = heard, published](const Event& event) {
                heard->push_back(event.value());
                published.set(event.value() != "false");
            }),
            el("p", {},
               {text("[" + password.get() + "][" + content.get() + "][" + (published.get() ? "是" : "否") + "]")}),
        });
    }
};

// Typing must keep spaces and newlines, and the box must set its property to "true" or "false"
// while its checked attribute is "" when set and absent when clear.
TEST(Controls, HandlersGetTheTextsAsTypedAndTheBoxState) {
    std::vector<std::string> heard;
    TestDriver app([&] { return component<Form>(&heard); });
    const auto shown = [&] { return app.text(*app.find(query().tag("p"))); };
    const auto password = *app.find(query().tag("input").attr("type", "password"));
    const auto area = *app.find(query().tag("textarea"));
    const auto box = *app.find(query().tag("input").attr("type", "checkbox"));
    // Starts unchecked because the published cell starts false.
    EXPECT_EQ(app.property(box, "checked"), "false");

    app.type(password, "  p w  ");
    app.type(area, "第一行\n  第二行 ");
    EXPECT_EQ(shown(), "[  p w  ][第一行\n  第二行 ][否]");
    EXPECT_EQ(app.property(password, "value"), "  p w  ");
    EXPECT_EQ(app.property(area, "value"), "第一行\n  第二行 ");

    app.set_checked(box, true);
    EXPECT_EQ(shown(), "[  p w  ][第一行\n  第二行 ][是]");
    EXPECT_EQ(app.property(box, "checked"), "true");
    EXPECT_EQ(app.attribute(box, "checked"), "");
    app.set_checked(box, false);
    EXPECT_EQ(shown(), "[  p w  ][第一行\n  第二行 ][否]");
    EXPECT_EQ(app.property(box, "checked"), "false");
    EXPECT_EQ(app.attribute(box, "checked"), std::nullopt);

    // Typing an empty text still reaches the handler and is recorded as "".
    app.type(area, "");
    EXPECT_EQ(heard, (std::vector<std::string>{"  p w  ", "第一行\n  第二行 ", "true", "false", ""}));
    EXPECT_EQ(app.property(area, "value"), "");
}

}  // namespace
}  // namespace orvan::ui
