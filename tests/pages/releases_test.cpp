// The releases page against the local service: one table in one card, each
// row's download a plain link, the list loaded without the token signed in
// or not, and what a click on a download hands to the host.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "pages/app_fixture.hpp"

namespace orvan::testing {
namespace {

using namespace std::chrono_literals;

class ReleasesTest : public AppTest {};

std::string releases_page(const std::string& card_body) {
    return "<h1 class=\"h2\">客户端分发</h1>" + card_html("可用发行版", card_body);
}

std::string releases_table(const std::string& rows) {
    return "<table><thead><tr><th>版本</th><th>平台</th><th>说明</th><th>下载</th></tr></thead><tbody>" + rows +
           "</tbody></table>";
}

std::string row(const std::string& version, const std::string& platform, const std::string& notes,
                const std::string& url) {
    return "<tr><td>" + version + "</td><td>" + platform + "</td><td>" + notes + "</td><td><a href=\"" + url +
           "\">下载</a></td></tr>";
}

// Two builds of one version, the current one not marked, one without notes
// and one without a url, all in the service's order.
const std::string kReleases =
    R"([{"version":"2.1.0","platform":"windows","url":"https://dl.example/2.1.0/win.zip","size_bytes":1024,)"
    R"("sha256":"ab","notes":"修复","at_ms":5,"current":true},)"
    R"({"version":"2.1.0","platform":"linux","url":"https://dl.example/2.1.0/linux.tar.gz"},)"
    R"({"version":"1.0.0","platform":"mac","notes":"旧版"}])";
const std::string kReleaseRows = row("2.1.0", "windows", "修复", "https://dl.example/2.1.0/win.zip") +
                                 row("2.1.0", "linux", "", "https://dl.example/2.1.0/linux.tar.gz") +
                                 row("1.0.0", "mac", "旧版", "");

TEST_F(ReleasesTest, PageShowsEveryReleaseWithItsDownloadLoadedWithoutTheToken) {
    auto held = service.hold("GET", "/api/releases", Answer::data(kReleases));
    open_page("客户端分发", false);
    ASSERT_TRUE(held->wait_arrived(1, 5s));
    app->drain();
    EXPECT_EQ(page_html(), releases_page(kLoadingHtml));

    held->release();
    ASSERT_TRUE(app->settle());
    EXPECT_EQ(page_html(), releases_page(releases_table(kReleaseRows)));
    const auto loads = requests_to("GET", "/api/releases");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].target, "/api/releases");
    EXPECT_EQ(loads[0].header("Accept"), "application/json");
    EXPECT_EQ(loads[0].header_count("Authorization"), 0u);
}

TEST_F(ReleasesTest, SignedOutTheListIsStillAskedForBehindTheNotice) {
    service.on("GET", "/api/releases", Answer::data(kReleases));
    mount_at("/system/releases", std::nullopt);
    EXPECT_TRUE(app->find(query().tag("h2").text("需要登录")));
    EXPECT_FALSE(app->find(query().tag("h1")));
    const auto loads = requests_to("GET", "/api/releases");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].header_count("Authorization"), 0u);
}

TEST_F(ReleasesTest, AnswersAndFailuresInTheCard) {
    struct Case {
        const char* name;
        Answer answer;
        std::string card_body;
    };
    const Case cases[] = {
        {"empty list", Answer::data("[]"), releases_table("")},
        {"record without fields", Answer::data("[{}]"), releases_table(row("", "", "", ""))},
        {"array form", Answer::data(R"([["3.0","web","https://dl.example/web",0,"","新"]])"),
         releases_table(row("3.0", "web", "新", "https://dl.example/web"))},
        {"null", Answer::data("null"), error_html("数据解析失败：invalid type: null, expected a sequence")},
        {"an element not a release", Answer::data(R"([{"version":1}])"),
         error_html("数据解析失败：invalid type: integer `1`, expected a string")},
        {"HTTP status", Answer::text(404, "none"), error_html("HTTP 404 Not Found：none")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("GET", "/api/releases", c.answer);
        open_page("客户端分发");
        EXPECT_EQ(page_html(), releases_page(c.card_body));
    }
}

// A download goes to the host as the service sent it, whatever its scheme
// (the host opens only web addresses); an empty one opens nothing; the
// console stays on the page and downloads nothing itself.
TEST_F(ReleasesTest, ClickingADownloadHandsItsUrlToTheHostAndStaysOnThePage) {
    service.on("GET", "/api/releases",
               Answer::data(R"([{"version":"1","url":"https://dl.example/a.zip"},{"version":"2","url":""},)"
                            R"({"version":"3","url":"file:///etc/passwd"}])"));
    open_page("客户端分发");
    const auto links = app->find_all(query().tag("a").text("下载"));
    ASSERT_EQ(links.size(), 3u);
    for (const auto link : links) app->click(link);
    ASSERT_TRUE(app->settle());
    EXPECT_EQ(app->opened_external(), (std::vector<std::string>{"https://dl.example/a.zip", "file:///etc/passwd"}));
    EXPECT_TRUE(app->find(query().tag("h1").text("客户端分发")));
    for (const auto& request : service.requests()) {
        EXPECT_TRUE(request.path() == "/api/releases" || request.path() == "/api/kernel/status") << request.target;
    }
}

}  // namespace
}  // namespace orvan::testing
