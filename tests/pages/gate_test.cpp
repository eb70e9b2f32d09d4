// The gate page: the request it sends, the decision it shows under its
// card, and the failures that take the decision away.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "pages/app_fixture.hpp"

namespace orvan::testing {
namespace {

// No setup of its own: the page loads nothing on opening, so the service needs no default answer.
class GateTest : public AppTest {};

// The page's only card: two empty inputs without placeholders and the one button.
constexpr std::string_view kCard =
    "<div class=\"card\"><h3 class=\"card-title\">请求判定</h3>"
    "<label>场景描述</label><input class=\"input\" value=\"\" placeholder=\"\">"
    "<label>出口</label><input class=\"input\" value=\"\" placeholder=\"\">"
    "<button class=\"btn primary\">判定</button></div>";

// Nothing loads on opening; the decision stands after the card, the error before it.
TEST_F(GateTest, OpensWithoutLoadingAndPlacesTheDecisionAfterTheCard) {
    open_page("闸门 / 判定");
    EXPECT_EQ(page_html(), "<h1 class=\"h2\">闸门 / 判定</h1>" + std::string(kCard));
    // Opening the page sends no request of the page's own.
    EXPECT_TRUE(page_requests().empty());

    service.on("POST", "/api/kernel/gate", Answer::data(R"({"decision":"allow","hint":"h"})"));
    click("判定");
    EXPECT_EQ(page_html(), "<h1 class=\"h2\">闸门 / 判定</h1>" + std::string(kCard) +
                               "<div class=\"okmsg\">✓ 判定：allow ｜ h</div>");

    service.on("POST", "/api/kernel/gate", Answer::envelope(3, "closed"));
    click("判定");
    // A failure removes the earlier decision and puts its error between the title and the card.
    EXPECT_EQ(page_html(), "<h1 class=\"h2\">闸门 / 判定</h1><div class=\"error\">⚠ [3] closed</div>" +
                               std::string(kCard));
}

// Each click sends the two texts as typed, exactly those two keys, and
// replaces the decision, or clears it when the request fails.
TEST_F(GateTest, EachClickSendsTheTypedTextsAndReplacesOrClearsTheDecision) {
    open_page("闸门 / 判定");
    struct Step {
        std::string description;
        std::string outlet;
        Answer answer;
        std::string body;
        std::optional<std::string> ok;
        std::optional<std::string> error;
    };
    // A missing "decision" or "hint" leaves its place empty, and an extra key is ignored. Quotes
    // typed in a field are escaped in the body. "null" fails to parse as a GateView, and the 502
    // shows its status line and body.
    const Step steps[] = {
        {"", "", Answer::data(R"({"decision":"deny","hint":"缺少出口"})"), R"({"description":"","outlet":""})",
         "判定：deny ｜ 缺少出口", std::nullopt},
        {" 发送 \"报表\" ", "邮件", Answer::data(R"({"hint":"仅提示","extra":1})"),
         R"({"description":" 发送 \"报表\" ","outlet":"邮件"})", "判定： ｜ 仅提示", std::nullopt},
        {"a", "b", Answer::data("{}"), R"({"description":"a","outlet":"b"})", "判定： ｜ ", std::nullopt},
        {"a", "b", Answer::data("null"), R"({"description":"a","outlet":"b"})", std::nullopt,
         "数据解析失败：invalid type: null, expected struct GateView"},
        {"a", "b", Answer::data(R"({"decision":"allow"})"), R"({"description":"a","outlet":"b"})",
         "判定：allow ｜ ", std::nullopt},
        {"a", "b", Answer::text(502, "down"), R"({"description":"a","outlet":"b"})", std::nullopt,
         "HTTP 502 Bad Gateway：down"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.body);
        type_into(0, step.description);
        type_into(1, step.outlet);
        // Clearing the recorded requests first makes sent[0] this click's request, and the size
        // check makes sure it is the only one.
        service.clear_requests();
        service.on("POST", "/api/kernel/gate", step.answer);
        click("判定");

        const auto sent = service.requests();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method, "POST");
        EXPECT_EQ(sent[0].target, "/api/kernel/gate");
        EXPECT_EQ(sent[0].body, step.body);
        EXPECT_EQ(sent[0].header("Authorization"), "Bearer tok");
        // The box checks show that each click replaces the earlier decision, and that a failure
        // leaves no decision shown.
        EXPECT_EQ(box("okmsg"), step.ok);
        EXPECT_EQ(box("error"), step.error);
        // The typed texts stay in both fields whatever the answer was.
        EXPECT_EQ(input_value(0), step.description);
        EXPECT_EQ(input_value(1), step.outlet);
    }
}

}  // namespace
}  // namespace orvan::testing
