// The audit trail page against the local service: its markup, the append and
// forget actions with their bodies and endings, and its two fields that
// share the label "主体(subject)".
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "pages/app_fixture.hpp"

namespace orvan::testing {
namespace {

// The list is always fetched with this exact target. SetUp answers it with an empty array, so
// every test opens the page without a failed load unless it overrides the answer.
constexpr const char* kListTarget = "/api/kernel/audit?limit=100&offset=0";

class AuditTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        service.on("GET", kListTarget, Answer::data("[]"));
    }

    // Counts GETs to the audit path whatever their query, so each reload of the list adds one.
    std::size_t loads() const { return requests_to("GET", "/api/kernel/audit").size(); }
};

// The service order is kept. An at_ms of -5 and a missing at_ms both show "—", and a missing
// "blocked" shows "否". The id, payload and device_id are never rendered.
TEST_F(AuditTest, ShowsTheFormsAndTheEntriesInTheServicesOrder) {
    service.on("GET", kListTarget,
               Answer::data(R"([{"id":"e1","kind":"note","subject":"alice","payload":{"x":1},"device_id":"d",)"
                            R"("blocked":true,"at_ms":1700000000123},)"
                            R"({"kind":"login","subject":"bob","at_ms":-5},)"
                            R"({"subject":"carol","kind":"halt"}])"));
    open_page("追溯 / 审计");

    EXPECT_EQ(page_html(),
              "<h1 class=\"h2\">追溯 / 审计</h1>"
              "<div class=\"card\"><h3 class=\"card-title\">追加一条记录</h3>"
              "<label>类型(kind)</label><input class=\"input\" value=\"note\" placeholder=\"note\">"
              "<label>主体(subject)</label><input class=\"input\" value=\"\" placeholder=\"\">"
              "<button class=\"btn primary\">追加</button></div>"
              "<div class=\"card\"><h3 class=\"card-title\">遗忘（真消失，不可恢复）</h3>"
              "<label>主体(subject)</label><input class=\"input\" value=\"\" placeholder=\"\">"
              "<button class=\"btn danger\">遗忘</button></div>"
              "<div class=\"card\"><h3 class=\"card-title\">列表</h3><table><thead><tr>"
              "<th>时间</th><th>类型</th><th>主体</th><th>拦截</th></tr></thead><tbody>"
              "<tr><td>2023-11-14 22:13:20</td><td>note</td><td>alice</td><td>是</td></tr>"
              "<tr><td>—</td><td>login</td><td>bob</td><td>否</td></tr>"
              "<tr><td>—</td><td>halt</td><td>carol</td><td>否</td></tr>"
              "</tbody></table></div>");
    const auto gets = requests_to("GET", "/api/kernel/audit");
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(gets[0].target, kListTarget);
    EXPECT_EQ(gets[0].header("Authorization"), "Bearer tok");
}

// One entry without "subject" fails the whole list parse, and the error takes the table's place in
// the third card (index 2).
TEST_F(AuditTest, AFailedLoadShowsItsTextInTheListCard) {
    service.on("GET", kListTarget, Answer::data(R"([{"kind":"note"}])"));
    open_page("追溯 / 审计");
    const auto list_card = app->find_all(query().cls("card")).at(2);
    EXPECT_EQ(app->outer_html(list_card),
              "<div class=\"card\"><h3 class=\"card-title\">列表</h3>"
              "<div class=\"error\">⚠ 数据解析失败：missing field `subject`</div></div>");
}

TEST_F(AuditTest, AppendSendsKindAndSubjectAsTypedAndEndsTheFramesWay) {
    open_page("追溯 / 审计");
    // The subject keeps its spaces, because the body sends " alice " untrimmed. Index 1 reaches
    // the forget card's field, which shares the label, and appending must ignore it.
    type_into("主体(subject)", " alice ");
    type_into("主体(subject)", "not-this", 1);

    // The untouched kind goes out as its initial "note".
    service.on("POST", "/api/kernel/audit", Answer::data(R"("entry-1")"));
    click("追加");
    EXPECT_EQ(box("okmsg"), "已追加");
    EXPECT_EQ(box("error"), std::nullopt);
    // Only a successful append reloads the list, taking loads from 1 to 2. The two failures below
    // leave it at 2.
    EXPECT_EQ(loads(), 2u);

    // An accepted write whose data is not a string is still a failure.
    service.on("POST", "/api/kernel/audit", Answer::data("null"));
    click("追加");
    // Each action shows only its latest ending: the error appears and the earlier success box is
    // gone.
    EXPECT_EQ(box("error"), "数据解析失败：invalid type: null, expected a string");
    EXPECT_EQ(box("okmsg"), std::nullopt);
    EXPECT_EQ(loads(), 2u);

    // An emptied kind is sent as "" and does not fall back to its initial or placeholder "note".
    type_into("类型(kind)", "");
    type_into("主体(subject)", "");
    service.on("POST", "/api/kernel/audit", Answer::envelope(5, "拒绝"));
    click("追加");
    // An envelope failure shows as "[code] message".
    EXPECT_EQ(box("error"), "[5] 拒绝");
    EXPECT_EQ(loads(), 2u);

    const auto posts = requests_to("POST", "/api/kernel/audit");
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[0].body, R"({"kind":"note","subject":" alice "})");
    EXPECT_EQ(posts[0].header("Authorization"), "Bearer tok");
    // The second post repeats the first because the fields keep their values after an action.
    EXPECT_EQ(posts[1].body, R"({"kind":"note","subject":" alice "})");
    EXPECT_EQ(posts[2].body, R"({"kind":"","subject":""})");
    EXPECT_TRUE(requests_to("POST", "/api/kernel/forget").empty());
}

TEST_F(AuditTest, ForgetSendsTheSecondSubjectFieldAndCountsWhatWasCleared) {
    open_page("追溯 / 审计");
    type_into("主体(subject)", "not-this");
    type_into("主体(subject)", "alice", 1);

    // Clearing zero entries is still a success and reloads the list.
    service.on("POST", "/api/kernel/forget", Answer::data(R"({"cleared":0,"note":"n"})"));
    click("遗忘");
    EXPECT_EQ(box("okmsg"), "已遗忘 0 条");
    EXPECT_EQ(loads(), 2u);

    // The largest unsigned 64-bit count is printed in full, with no narrowing or rounding.
    service.on("POST", "/api/kernel/forget", Answer::data(R"({"cleared":18446744073709551615,"note":""})"));
    click("遗忘");
    EXPECT_EQ(box("okmsg"), "已遗忘 18446744073709551615 条");
    EXPECT_EQ(loads(), 3u);

    // The note must be there, though it is not shown.
    service.on("POST", "/api/kernel/forget", Answer::data(R"({"cleared":3})"));
    click("遗忘");
    // This failure leaves loads at 3, since only a decoded answer reloads.
    EXPECT_EQ(box("error"), "数据解析失败：missing field `note`");
    EXPECT_EQ(box("okmsg"), std::nullopt);
    EXPECT_EQ(loads(), 3u);

    const auto posts = requests_to("POST", "/api/kernel/forget");
    ASSERT_EQ(posts.size(), 3u);
    for (const auto& post : posts) EXPECT_EQ(post.body, R"({"subject":"alice"})");
    EXPECT_EQ(posts[0].header("Authorization"), "Bearer tok");
    EXPECT_TRUE(requests_to("POST", "/api/kernel/audit").empty());
    // After three forgets, both subject fields and the kind keep what was typed.
    EXPECT_EQ(value_of("主体(subject)"), "not-this");
    EXPECT_EQ(value_of("主体(subject)", 1), "alice");
    EXPECT_EQ(value_of("类型(kind)"), "note");
}

}  // namespace
}  // namespace orvan::testing
