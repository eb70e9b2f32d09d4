// The learning metrics page against the local service: its tiles and note,
// and what a failed or odd answer shows.
#include <gtest/gtest.h>

#include <string>

#include "pages/app_fixture.hpp"

namespace orvan::testing {
namespace {

// Writing the token in SetUp means every mount in these tests is signed in with "tok".
class KernelMetricsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        home.write_token_file("tok");
    }

    // Mounts a fresh app on each call, so each looped case gets its own first load of the metrics.
    void open_page() {
        mount_app();
        ASSERT_TRUE(app->click(query().tag("a").cls("nav-link").text("度量")));
        ASSERT_TRUE(app->settle());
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
};

// Wraps a card body in the page heading and its single card.
std::string page_with(const std::string& card_body) {
    return "<h1 class=\"h2\">度量</h1><div class=\"card\"><h3 class=\"card-title\">学习度量</h3>" + card_body +
           "</div>";
}

// Builds the four stat tiles in a fixed order inside one grid, followed by the note paragraph.
std::string tiles(const std::string& saved, const std::string& asked, const std::string& interrupted,
                  const std::string& rework, const std::string& note) {
    auto stat = [](const std::string& label, const std::string& value) {
        return "<div class=\"stat\"><span class=\"stat-label\">" + label + "</span><strong class=\"stat-value\">" +
               value + "</strong></div>";
    };
    return "<div class=\"grid\">" + stat("已沉淀", saved) + stat("已提问", asked) + stat("被打断", interrupted) +
           stat("返工", rework) + "</div><p class=\"muted\">" + note + "</p>";
}

// Only the number of saved items is shown; the note is plain text.
TEST_F(KernelMetricsTest, PageShowsFourTilesAndTheNoteInItsCard) {
    // saved is an array, and its tile shows the element count, 3, which includes the empty string.
    // asked is the 32-bit unsigned maximum and is shown unchanged. The note is escaped.
    service.on("GET", "/api/kernel/metrics",
               Answer::data(R"({"saved":["a","<b>",""],"asked":4294967295,"interrupted":0,"rework":7,)"
                            R"("note":"<i>rules</i> & more"})"));
    open_page();
    EXPECT_EQ(page_html(),
              page_with(tiles("3", "4294967295", "0", "7", "&lt;i&gt;rules&lt;/i&gt; &amp; more")));
    const auto loads = requests_to("GET", "/api/kernel/metrics");
    ASSERT_EQ(loads.size(), 1u);
    // The load goes to the bare path, with no query string.
    EXPECT_EQ(loads[0].target, "/api/kernel/metrics");
    EXPECT_EQ(loads[0].header("Authorization"), "Bearer tok");
}

TEST_F(KernelMetricsTest, AnswersAndFailuresInTheCard) {
    struct Case {
        const char* name;
        Answer answer;
        std::string card_body;
    };
    // An empty object reads every count as 0 and the note as empty. Each failure replaces the
    // tiles inside the card with one error line. A service code appears in brackets, and an HTTP
    // failure shows its status with the reason phrase.
    const Case cases[] = {
        {"empty object", Answer::data("{}"), tiles("0", "0", "0", "0", "")},
        {"null data", Answer::data("null"),
         "<div class=\"error\">⚠ 数据解析失败：invalid type: null, expected struct MetricsDetail</div>"},
        {"service code", Answer::envelope(3, "not ready"), "<div class=\"error\">⚠ [3] not ready</div>"},
        {"HTTP status", Answer::text(500, "boom"), "<div class=\"error\">⚠ HTTP 500 Internal Server Error：boom</div>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("GET", "/api/kernel/metrics", c.answer);
        open_page();
        EXPECT_EQ(page_html(), page_with(c.card_body));
    }
}

}  // namespace
}  // namespace orvan::testing
