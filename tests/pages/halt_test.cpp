// The halt page: its scope field opening on "kernel", the halt's two keys
// (the reason always, the value never), the resume's empty object, and how
// the two actions' endings replace each other's texts.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "pages/app_fixture.hpp"

namespace orvan::testing {
namespace {

class HaltTest : public AppTest {};

TEST_F(HaltTest, OpensWithTheScopeKernelAndLoadsNothing) {
    open_page("停止 / 恢复");
    EXPECT_EQ(page_html(),
              "<h1 class=\"h2\">停止 / 恢复</h1><div class=\"card\"><h3 class=\"card-title\">停止</h3>"
              "<label>范围</label><input class=\"input\" value=\"kernel\" placeholder=\"kernel\">"
              "<label>原因</label><input class=\"input\" value=\"\" placeholder=\"\">"
              "<div class=\"row\"><button class=\"btn danger\">停止</button>"
              "<button class=\"btn primary\">恢复</button></div></div>");
    EXPECT_TRUE(page_requests().empty());

    service.on("POST", "/api/kernel/halt", Answer::data("null"));
    click("停止");
    EXPECT_TRUE(page_html().starts_with("<h1 class=\"h2\">停止 / 恢复</h1><div class=\"okmsg\">✓ 已停止</div>"
                                        "<div class=\"card\">"))
        << page_html();
}

// The halt sends what is typed, an emptied scope and an empty reason
// included; the resume sends "{}" whatever the fields hold.
TEST_F(HaltTest, HaltSendsScopeAndReasonAndResumeSendsAnEmptyObject) {
    open_page("停止 / 恢复");
    service.on("POST", "/api/kernel/halt", Answer::data(R"({"halted":true})"));
    service.on("POST", "/api/kernel/resume", Answer::data("null"));
    struct Step {
        std::string scope;
        std::string reason;
        std::string button;
        std::string target;
        std::string body;
        std::string ok;
    };
    const Step steps[] = {
        {"kernel", "", "停止", "/api/kernel/halt", R"({"scope":"kernel","reason":""})", "已停止"},
        {"", "", "停止", "/api/kernel/halt", R"({"scope":"","reason":""})", "已停止"},
        {" tenant-1 ", "维护 \"夜间\"", "停止", "/api/kernel/halt",
         R"({"scope":" tenant-1 ","reason":"维护 \"夜间\""})", "已停止"},
        {" tenant-1 ", "维护 \"夜间\"", "恢复", "/api/kernel/resume", "{}", "已恢复"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.body);
        type_into(0, step.scope);
        type_into(1, step.reason);
        service.clear_requests();
        click(step.button);

        const auto sent = service.requests();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method, "POST");
        EXPECT_EQ(sent[0].target, step.target);
        EXPECT_EQ(sent[0].body, step.body);
        EXPECT_EQ(sent[0].header("Authorization"), "Bearer tok");
        EXPECT_EQ(box("okmsg"), step.ok);
        EXPECT_EQ(box("error"), std::nullopt);
        EXPECT_EQ(input_value(0), step.scope);
        EXPECT_EQ(input_value(1), step.reason);
    }
    // An emptied scope shows its placeholder.
    type_into(0, "");
    EXPECT_EQ(app->attribute(app->find_all(query().tag("input"))[0], "placeholder"), "kernel");
}

// A code other than 0 fails even with data; each ending replaces the texts of the one before.
TEST_F(HaltTest, FailuresAndSuccessesOfBothActionsReplaceEachOther) {
    open_page("停止 / 恢复");
    struct Step {
        std::string button;
        std::string path;
        Answer answer;
        std::optional<std::string> ok;
        std::optional<std::string> error;
    };
    const Step steps[] = {
        {"恢复", "/api/kernel/resume", Answer::envelope(9, "未停止", R"({"state":"running"})"), std::nullopt,
         "[9] 未停止"},
        {"停止", "/api/kernel/halt", Answer::data("null"), "已停止", std::nullopt},
        {"停止", "/api/kernel/halt", Answer::envelope(4, "已在停止中", "null"), std::nullopt, "[4] 已在停止中"},
        {"恢复", "/api/kernel/resume", Answer::data("\"resumed\""), "已恢复", std::nullopt},
        {"恢复", "/api/kernel/resume", Answer::text(500, "boom"), std::nullopt, "HTTP 500 Internal Server Error：boom"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.button + " " + step.path);
        service.on("POST", step.path, step.answer);
        click(step.button);
        EXPECT_EQ(box("okmsg"), step.ok);
        EXPECT_EQ(box("error"), step.error);
    }
}

}  // namespace
}  // namespace orvan::testing
