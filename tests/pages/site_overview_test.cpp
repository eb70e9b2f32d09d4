// The site overview page against the local service: the origin, the three
// counts and the navigation as plain links inside one card, loaded without
// the token signed in or not, and what a click on a link hands to the host.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "pages/app_fixture.hpp"

namespace orvan::testing {
namespace {

using namespace std::chrono_literals;

class SiteOverviewTest : public AppTest {};

std::string overview_page(const std::string& card_body) {
    return "<h1 class=\"h2\">官网概览</h1>" + card_html("站点信息", card_body);
}

std::string summary(const std::string& origin, const std::string& pages, const std::string& posts,
                    const std::string& releases, const std::string& links) {
    return "<p class=\"muted\">源站：<b>" + origin + "</b></p><div class=\"grid\">" + stat_html("页面", pages) +
           stat_html("文章", posts) + stat_html("发行版", releases) + "</div><h3>导航</h3><ul>" + links + "</ul>";
}

// Three pages, one post, two releases; the navigation out of `order` and
// with an external entry, an empty href and a relative one.
const std::string kOverview =
    R"({"origin":"https://site.example",)"
    R"("nav":[{"label":"博客","href":"https://blog.example/","order":3,"external":true},)"
    R"({"label":"关于","href":"/about","order":1},)"
    R"({"label":"空","href":"","order":2}],)"
    R"("pages":[{"slug":"a","title":"A"},{"slug":"b","title":"B"},{"slug":"c","title":"C"}],)"
    R"("posts":[{"slug":"p","title":"P"}],)"
    R"("releases":[{"version":"1.0"},{}]})";

const std::string kOverviewLinks =
    "<li><a href=\"https://blog.example/\">博客</a></li>"
    "<li><a href=\"/about\">关于</a></li>"
    "<li><a href=\"\">空</a></li>";

// Signed in, the request still carries no token; the links keep the
// service's order, an external one looks like the others, and each `a`
// carries its href and nothing else.
TEST_F(SiteOverviewTest, PageShowsTheSummaryAndThePlainLinksLoadedWithoutTheToken) {
    auto held = service.hold("GET", "/api/site/overview", Answer::data(kOverview));
    open_page("官网概览", false);
    ASSERT_TRUE(held->wait_arrived(1, 5s));
    app->drain();
    EXPECT_EQ(page_html(), overview_page(kLoadingHtml));

    held->release();
    ASSERT_TRUE(app->settle());
    EXPECT_EQ(page_html(), overview_page(summary("https://site.example", "3", "1", "2", kOverviewLinks)));
    const auto loads = requests_to("GET", "/api/site/overview");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].target, "/api/site/overview");
    EXPECT_EQ(loads[0].header("Accept"), "application/json");
    EXPECT_EQ(loads[0].header_count("Authorization"), 0u);
}

TEST_F(SiteOverviewTest, SignedOutTheOverviewIsStillAskedForBehindTheNotice) {
    service.on("GET", "/api/site/overview", Answer::data(kOverview));
    mount_at("/site/overview", std::nullopt);
    EXPECT_TRUE(app->find(query().tag("h2").text("需要登录")));
    EXPECT_FALSE(app->find(query().tag("h1")));
    const auto loads = requests_to("GET", "/api/site/overview");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].header_count("Authorization"), 0u);
}

// Missing members read as empty; anything that is not an overview fails
// inside the card, under the title.
TEST_F(SiteOverviewTest, AnswersAndFailuresInTheCard) {
    struct Case {
        const char* name;
        Answer answer;
        std::string card_body;
    };
    const Case cases[] = {
        {"empty object", Answer::data("{}"), summary("", "0", "0", "0", "")},
        {"null", Answer::data("null"), error_html("数据解析失败：invalid type: null, expected struct SiteOverview")},
        {"entry without href", Answer::data(R"({"nav":[{"label":"x"}]})"),
         error_html("数据解析失败：missing field `href`")},
        {"service code", Answer::envelope(3, "site off"), error_html("[3] site off")},
        {"HTTP status", Answer::text(500, "boom"), error_html("HTTP 500 Internal Server Error：boom")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("GET", "/api/site/overview", c.answer);
        open_page("官网概览");
        EXPECT_EQ(page_html(), overview_page(c.card_body));
    }
}

// A link's click is the UI layer's: an address goes to the host as the
// service sent it, a path of the site against the origin, an empty one
// opens nothing, and the console stays put.
TEST_F(SiteOverviewTest, ClickingALinkHandsItsAddressToTheHostAndStaysOnThePage) {
    service.on("GET", "/api/site/overview", Answer::data(kOverview));
    open_page("官网概览");
    ASSERT_TRUE(app->click(query().tag("a").text("博客")));
    ASSERT_TRUE(app->click(query().tag("a").text("关于")));
    ASSERT_TRUE(app->click(query().tag("a").text("空")));
    ASSERT_TRUE(app->settle());
    EXPECT_EQ(app->opened_external(),
              (std::vector<std::string>{"https://blog.example/", "https://site.example/about"}));
    EXPECT_TRUE(app->find(query().tag("h1").text("官网概览")));
    EXPECT_EQ(requests_to("GET", "/api/site/overview").size(), 1u);
}

// A relative link follows the origin only when that is a web address; an
// absolute one goes as it is whatever the origin; the markup never changes.
// The sidebar's links are the console's paths: a modified click on one
// never goes to the site.
TEST_F(SiteOverviewTest, ARelativeLinkOpensAgainstAWebOriginOnly) {
    struct Case {
        std::string origin;
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {"https://site.example", {"https://site.example/about", "https://other.example/"}},
        {"https://site.example/zh/", {"https://site.example/about", "https://other.example/"}},
        {"", {"https://other.example/"}},
        {"ftp://x", {"https://other.example/"}},
        {"site.example", {"https://other.example/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origin);
        service.on("GET", "/api/site/overview",
                   Answer::data(R"({"origin":")" + c.origin +
                                R"(","nav":[{"label":"关于","href":"/about"},)"
                                R"({"label":"外站","href":"https://other.example/"}]})"));
        open_page("官网概览");
        ASSERT_TRUE(app->click(query().tag("a").text("关于")));
        ASSERT_TRUE(app->click(query().tag("a").text("外站")));
        ASSERT_TRUE(app->click(query().tag("a").cls("nav-link").text("官网概览"), 0, true));
        ASSERT_TRUE(app->settle());
        EXPECT_EQ(app->opened_external(), c.opened);
        EXPECT_TRUE(app->find(query().tag("a").attr("href", "/about").text("关于")));
    }
}

}  // namespace
}  // namespace orvan::testing
