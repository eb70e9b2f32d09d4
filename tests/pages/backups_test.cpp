// The backups page against the local service: its markup, backing up (which
// loads the list again) and verifying (which leaves the list as loaded).
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "pages/app_fixture.hpp"

namespace orvan::testing {
namespace {

using namespace std::chrono_literals;

class BackupsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        home.write_token_file("tok");
    }

    // Signed in, on the dashboard, then over the sidebar link to the page.
    void open_page(bool settle = true) {
        mount_app();
        ASSERT_TRUE(app->click(query().tag("a").cls("nav-link").text("备份 / 验证")));
        if (settle) {
            ASSERT_TRUE(app->settle());
        }
    }

    // The page's own markup: what follows the top bar.
    std::string page_html() const {
        const auto content = app->find(query().cls("content"));
        const auto topbar = app->find(query().cls("topbar"));
        if (!content || !topbar) return "<no page>";
        const std::string inner = app->document().inner_html(*content);
        const std::string bar = app->outer_html(*topbar);
        return inner.starts_with(bar) ? inner.substr(bar.size()) : inner;
    }

    // A box's text after its mark ("⚠ " or "✓ "), or none.
    std::optional<std::string> box(const std::string& cls) const {
        const auto found = app->find(query().cls(cls));
        if (!found) return std::nullopt;
        const std::string shown = app->text(*found);
        return shown.substr(shown.find(' ') + 1);
    }

    // The "已验证" cell of every body row.
    std::vector<std::string> verified_column() const {
        std::vector<std::string> cells;
        const auto tds = app->find_all(query().tag("td"));
        for (std::size_t i = 2; i < tds.size(); i += 4) cells.push_back(app->text(tds[i]));
        return cells;
    }

    void click(const std::string& label) { ASSERT_TRUE(app->click(query().tag("button").text(label))); }
    void type_id(const std::string& id) { ASSERT_TRUE(app->type(query().tag("input"), id)); }
    std::string typed_id() const { return app->property(*app->find(query().tag("input")), "value").value_or("?"); }
    std::size_t list_loads() const { return requests_to("GET", "/api/kernel/backups").size(); }
};

const std::string kPageHead =
    "<h1 class=\"h2\">备份 / 验证</h1>"
    "<div class=\"row\"><button class=\"btn primary\">立即备份</button></div>"
    "<div class=\"card\"><h3 class=\"card-title\">按 ID 验证</h3>"
    "<label>备份 ID</label><input class=\"input\" value=\"\" placeholder=\"\">"
    "<button class=\"btn\">验证</button></div>"
    "<div class=\"card\"><h3 class=\"card-title\">列表</h3>";

const std::string kHeaderRow = "<thead><tr><th>ID</th><th>字节</th><th>已验证</th><th>时间</th></tr></thead>";

TEST_F(BackupsTest, PageShowsTheButtonRowTheVerifyCardAndTheTable) {
    auto held = service.hold(
        "GET", "/api/kernel/backups",
        Answer::data(R"([{"id":"b-1","path":"/var/b1","bytes":0,"sha256":"ab","created_at":0,"verified":true,)"
                     R"("verify_note":"ok"},)"
                     R"({"id":"b-2","bytes":18446744073709551615,"created_at":951868799000},)"
                     R"({"id":"b-3","bytes":4096,"created_at":-5,"verified":false}])"));
    open_page(false);
    ASSERT_TRUE(held->wait_arrived(1, 5s));
    app->drain();
    EXPECT_EQ(page_html(), kPageHead + "<div class=\"muted\">加载中…</div></div>");

    held->release();
    ASSERT_TRUE(app->settle());
    // Neither path, digest nor note is shown; a missing "verified" is "否".
    EXPECT_EQ(page_html(), kPageHead + "<table>" + kHeaderRow +
                               "<tbody>"
                               "<tr><td>b-1</td><td>0</td><td>是</td><td>—</td></tr>"
                               "<tr><td>b-2</td><td>18446744073709551615</td><td>否</td><td>2000-02-29 23:59:59</td></tr>"
                               "<tr><td>b-3</td><td>4096</td><td>否</td><td>—</td></tr>"
                               "</tbody></table></div>");
    const auto loads = requests_to("GET", "/api/kernel/backups");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].target, "/api/kernel/backups");
    EXPECT_EQ(loads[0].header("Authorization"), "Bearer tok");
}

TEST_F(BackupsTest, EmptyListShowsTheHeaderRowOnly) {
    service.on("GET", "/api/kernel/backups", Answer::data("[]"));
    open_page();
    EXPECT_EQ(app->outer_html(*app->find(query().tag("table"))), "<table>" + kHeaderRow + "<tbody></tbody></table>");
}

// Backing up posts "{}" and names the returned record's id; only a success
// loads the list again, and an answer that is no record is a failure.
TEST_F(BackupsTest, BackUpNowPostsAnEmptyObjectAndReloadsOnSuccess) {
    service.on("GET", "/api/kernel/backups", Answer::data("[]"));
    open_page();
    type_id("kept");

    struct Step {
        Answer answer;
        std::optional<std::string> error;
        std::optional<std::string> ok;
        std::size_t loads;
    };
    const Step steps[] = {
        {Answer::data(R"({"id":"b-9","bytes":12,"created_at":1,"verified":false})"), std::nullopt, "已备份 b-9", 2},
        {Answer::envelope(5, "disk full"), "[5] disk full", std::nullopt, 2},
        {Answer::data("null"), "数据解析失败：invalid type: null, expected struct BackupRecord", std::nullopt, 2},
        {Answer::data("{}"), std::nullopt, "已备份 ", 3},
        {Answer::text(503, "later"), "HTTP 503 Service Unavailable：later", std::nullopt, 3},
    };
    for (const Step& step : steps) {
        service.on("POST", "/api/kernel/backups", step.answer);
        click("立即备份");
        ASSERT_TRUE(app->settle());
        EXPECT_EQ(box("error"), step.error);
        EXPECT_EQ(box("okmsg"), step.ok);
        EXPECT_EQ(list_loads(), step.loads);
        EXPECT_EQ(typed_id(), "kept");
    }
    const auto posts = requests_to("POST", "/api/kernel/backups");
    ASSERT_EQ(posts.size(), 5u);
    for (const auto& post : posts) {
        EXPECT_EQ(post.body, "{}");
        EXPECT_EQ(post.header("Authorization"), "Bearer tok");
        EXPECT_EQ(post.header("Content-Type"), "application/json");
    }
}

// The typed text goes out untrimmed (empty too); the verdict and the id come
// from the answer, both verdicts in the success box; the list is not loaded
// again, so its "已验证" column keeps what was loaded.
TEST_F(BackupsTest, VerifySendsTheTypedIdReportsTheAnsweredRecordAndLeavesTheList) {
    service.on("GET", "/api/kernel/backups", Answer::data(R"([{"id":"b-1","verified":false}])"));
    service.on("POST", "/api/kernel/backups/verify", Answer::data(R"({"id":"b-1","verified":true})"));
    open_page();

    struct Step {
        std::string typed;
        Answer answer;
        std::optional<std::string> error;
        std::optional<std::string> ok;
    };
    const Step steps[] = {
        {"b-1", Answer::data(R"({"id":"b-1","verified":true})"), std::nullopt, "验证 b-1：通过"},
        {" b-1 ", Answer::data(R"({"id":"other","verified":false})"), std::nullopt, "验证 other：失败"},
        {"", Answer::data(R"({"id":"b-1"})"), std::nullopt, "验证 b-1：失败"},
        {"b-1", Answer::envelope(404, "no such backup"), "[404] no such backup", std::nullopt},
        {"b-1", Answer::data(R"("done")"),
         "数据解析失败：invalid type: string \"done\", expected struct BackupRecord", std::nullopt},
        {"b-1", Answer::data(R"({"id":"b-1","verified":true})"), std::nullopt, "验证 b-1：通过"},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(i);
        service.on("POST", "/api/kernel/backups/verify", step.answer);
        type_id(step.typed);
        click("验证");
        ASSERT_TRUE(app->settle());
        EXPECT_EQ(box("error"), step.error);
        EXPECT_EQ(box("okmsg"), step.ok);
        EXPECT_EQ(typed_id(), step.typed);
        const auto verifies = requests_to("POST", "/api/kernel/backups/verify");
        ASSERT_EQ(verifies.size(), i + 1);
        EXPECT_EQ(verifies.back().body, R"({"id":")" + step.typed + R"("})");
        EXPECT_EQ(verifies.back().header("Authorization"), "Bearer tok");
        EXPECT_EQ(list_loads(), 1u);
        EXPECT_EQ(verified_column(), std::vector<std::string>{"否"});
    }

    // Only the next load, after a backup, shows the new verdict.
    service.on("GET", "/api/kernel/backups", Answer::data(R"([{"id":"b-1","verified":true}])"));
    service.on("POST", "/api/kernel/backups", Answer::data(R"({"id":"b-2"})"));
    click("立即备份");
    ASSERT_TRUE(app->settle());
    EXPECT_EQ(list_loads(), 2u);
    EXPECT_EQ(verified_column(), std::vector<std::string>{"是"});
}

// A failed load shows in the list's card, not in the page's boxes, and the
// buttons still work: the next backup loads again.
TEST_F(BackupsTest, FailedLoadShowsInTheListCardAndABackupLoadsAgain) {
    service.on("GET", "/api/kernel/backups", Answer::data("null"));
    open_page();
    const auto card = app->find_all(query().cls("card")).at(1);
    EXPECT_EQ(app->outer_html(card),
              "<div class=\"card\"><h3 class=\"card-title\">列表</h3>"
              "<div class=\"error\">⚠ 数据解析失败：invalid type: null, expected a sequence</div></div>");
    EXPECT_EQ(app->find_all(query().cls("error")).size(), 1u);

    service.on("GET", "/api/kernel/backups", Answer::data(R"([{"id":"b-1","bytes":7}])"));
    service.on("POST", "/api/kernel/backups", Answer::data(R"({"id":"b-1"})"));
    click("立即备份");
    ASSERT_TRUE(app->settle());
    EXPECT_EQ(box("okmsg"), "已备份 b-1");
    EXPECT_FALSE(box("error"));
    EXPECT_EQ(verified_column(), std::vector<std::string>{"否"});
}

}  // namespace
}  // namespace orvan::testing
