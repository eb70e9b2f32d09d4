// The in-flight transactions page against the local service: its markup with
// the buttons in one row, the create with its deadline read from text, and
// the sweep.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "pages/app_fixture.hpp"

namespace orvan::testing {
namespace {

// Every test here starts with an empty list answer, so opening the page always succeeds and makes
// exactly one list load before anything is clicked.
class InflightTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Tests that need rows register the same route again before opening the page, and the page
        // then shows those rows, so the later answer is the one served.
        service.on("GET", "/api/kernel/inflight", Answer::data("[]"));
    }

    // Counts every list load recorded so far: one from opening the page, plus one for each reload
    // that a successful create or sweep triggers.
    std::size_t loads() const { return requests_to("GET", "/api/kernel/inflight").size(); }
};

TEST_F(InflightTest, ShowsTheFormAndTheItemsInTheServicesOrder) {
    // The second item has only a title, and that title contains markup characters; its row must
    // show empty cells for the missing fields and the title escaped. The rollback hint, deadline
    // and creation time are read but never shown.
    service.on("GET", "/api/kernel/inflight",
               Answer::data(R"([{"id":"t1","title":"迁移","state":"running","next_step":"确认",)"
                            R"("rollback_hint":"undo","deadline_ms":1700000000000,"created_at":5},)"
                            R"({"title":"<b>&"}])"));
    open_page("在途事务");

    // Both buttons sit in one div.row, the deadline input has the placeholder "0", and the rows
    // keep the order of the service's array.
    EXPECT_EQ(page_html(),
              "<h1 class=\"h2\">在途事务</h1>"
              "<div class=\"card\"><h3 class=\"card-title\">新建在途</h3>"
              "<label>标题</label><input class=\"input\" value=\"\" placeholder=\"\">"
              "<label>截止(ms)</label><input class=\"input\" value=\"\" placeholder=\"0\">"
              "<div class=\"row\"><button class=\"btn primary\">新建</button>"
              "<button class=\"btn\">清扫超时</button></div></div>"
              "<div class=\"card\"><h3 class=\"card-title\">列表</h3><table><thead><tr>"
              "<th>ID</th><th>标题</th><th>状态</th><th>下一步</th></tr></thead><tbody>"
              "<tr><td>t1</td><td>迁移</td><td>running</td><td>确认</td></tr>"
              "<tr><td></td><td>&lt;b&gt;&amp;</td><td></td><td></td></tr>"
              "</tbody></table></div>");
    // Opening the page makes exactly one list load, and that load carries the stored token as a
    // bearer header.
    const auto gets = requests_to("GET", "/api/kernel/inflight");
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(gets[0].header("Authorization"), "Bearer tok");
}

// A deadline that is not an integer goes out as 0, without a word.
TEST_F(InflightTest, CreateSendsTheTitleAndTheDeadlineReadAsAnInteger) {
    // The answer is a JSON string with escaped quotes, so the success text shows it decoded as
    // tx-"7".
    service.on("POST", "/api/kernel/inflight", Answer::data(R"("tx-\"7\"")"));
    open_page("在途事务");
    // The spaces around the title survive into every request body: the title is never trimmed.
    type_into("标题", " 迁移 ");

    // Each case pairs the typed deadline with the literal expected after deadline_ms. For example,
    // " 42" has a leading space and "4.2" a fraction, so both go out as 0. "+42" becomes 42 and
    // "-007" becomes -7. The signed 64-bit minimum passes through unchanged, while
    // 9223372036854775808 is one past the maximum and goes out as 0.
    const struct {
        const char* typed;
        const char* sent;
    } cases[] = {
        {"", "0"},
        {" 42", "0"},
        {"4.2", "0"},
        {"-", "0"},
        {"+42", "42"},
        {"-007", "-7"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"9223372036854775808", "0"},
    };
    // Starts at 1 for the page's opening load; each create in the loop succeeds and must add
    // exactly one reload.
    std::size_t expected_loads = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        type_into("截止(ms)", c.typed);
        click("新建");
        // Each iteration posts once, so the last recorded POST belongs to this case.
        EXPECT_EQ(requests_to("POST", "/api/kernel/inflight").back().body,
                  std::string(R"({"title":" 迁移 ","deadline_ms":)") + c.sent + "}");
        EXPECT_EQ(box("okmsg"), "已建在途：tx-\"7\"");
        EXPECT_EQ(loads(), ++expected_loads);
        // Only the value that is sent is normalised: the field itself keeps exactly what was
        // typed.
        EXPECT_EQ(value_of("截止(ms)"), c.typed);
    }
    EXPECT_EQ(requests_to("POST", "/api/kernel/inflight").back().header("Authorization"), "Bearer tok");
}

// A first successful create sets the baseline of two loads. The later failure must leave that
// count unchanged.
TEST_F(InflightTest, ACreateAnsweredWithoutAStringFailsAndDoesNotReload) {
    open_page("在途事务");
    service.on("POST", "/api/kernel/inflight", Answer::data(R"("tx-1")"));
    click("新建");
    EXPECT_EQ(box("okmsg"), "已建在途：tx-1");
    // Untouched fields go out as an empty title and a deadline of 0.
    EXPECT_EQ(requests_to("POST", "/api/kernel/inflight").back().body, R"({"title":"","deadline_ms":0})");

    service.on("POST", "/api/kernel/inflight", Answer::data("null"));
    click("新建");
    // A null where a string is expected is a parse failure. It removes the success text from the
    // earlier create and does not reload, so the count stays at 2.
    EXPECT_EQ(box("error"), "数据解析失败：invalid type: null, expected a string");
    EXPECT_EQ(box("okmsg"), std::nullopt);
    EXPECT_EQ(loads(), 2u);
}

TEST_F(InflightTest, SweepSendsAnEmptyObjectAndShowsTheStatusLine) {
    open_page("在途事务");
    // The typed title and deadline are checked at the end, to show that sweeps neither send nor
    // clear them.
    type_into("标题", "t");
    type_into("截止(ms)", "9");

    // The notes are part of the answer, but only status_line appears in the success box.
    service.on("POST", "/api/kernel/inflight/sweep",
               Answer::data(R"({"notes":["a","b"],"status_line":"已清扫 2 条"})"));
    click("清扫超时");
    EXPECT_EQ(box("okmsg"), "已清扫 2 条");
    // Two loads: the one from opening the page and one reload after the successful sweep.
    EXPECT_EQ(loads(), 2u);

    service.on("POST", "/api/kernel/inflight/sweep", Answer::data(R"("done")"));
    click("清扫超时");
    // An answer that is a bare string cannot be read as the sweep result. It shows a parse error,
    // clears the earlier success text and does not reload.
    EXPECT_EQ(box("error"), "数据解析失败：invalid type: string \"done\", expected struct SweepResult");
    EXPECT_EQ(box("okmsg"), std::nullopt);
    EXPECT_EQ(loads(), 2u);

    // An empty object is a sweep with an empty status line: both boxes clear.
    service.on("POST", "/api/kernel/inflight/sweep", Answer::data("{}"));
    click("清扫超时");
    EXPECT_EQ(box("error"), std::nullopt);
    EXPECT_EQ(box("okmsg"), std::nullopt);
    // The empty-object sweep counts as a success, so it reloads and brings the total to three.
    EXPECT_EQ(loads(), 3u);

    // All three sweeps are recorded, including the failed one, and each body is an empty JSON
    // object.
    const auto sweeps = requests_to("POST", "/api/kernel/inflight/sweep");
    ASSERT_EQ(sweeps.size(), 3u);
    EXPECT_EQ(sweeps[0].body, "{}");
    EXPECT_EQ(sweeps[0].header("Authorization"), "Bearer tok");
    // Sweeping never posts to the create route.
    EXPECT_TRUE(requests_to("POST", "/api/kernel/inflight").empty());
    EXPECT_EQ(value_of("标题"), "t");
    EXPECT_EQ(value_of("截止(ms)"), "9");
}

}  // namespace
}  // namespace orvan::testing
