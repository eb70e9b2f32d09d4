// The health page against the local service: six tiles in a wrapper of its
// own, never inside the layout, the same signed in or out, loaded without
// the token, with its own words for the service's flags.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "pages/app_fixture.hpp"

namespace orvan::testing {
namespace {

using namespace std::chrono_literals;

class HealthPageTest : public AppTest {};

std::string health_page(const std::string& body) {
    return "<div class=\"content\" style=\"padding:22px\"><h1 class=\"h2\">系统健康</h1>" + body + "</div>";
}

std::string tiles(const std::string& ok, const std::string& db, const std::string& migrations,
                  const std::string& uptime, const std::string& backups, const std::string& verified) {
    return "<div class=\"grid\">" + stat_html("状态", ok) + stat_html("数据库", db) + stat_html("迁移数", migrations) +
           stat_html("运行时长(ms)", uptime) + stat_html("备份(可恢复/总)", backups) +
           stat_html("上次备份已验证", verified) + "</div>";
}

const std::string kHealth =
    R"({"ok":true,"db":true,"migrations":12,"uptime_ms":86400000,"backups":[5,3],"last_backup_verified":true})";
const std::string kHealthShown = health_page(tiles("正常", "已连接", "12", "86400000", "3 / 5", "是"));

// From the sidebar while signed in, the page replaces the whole layout: no
// sidebar, no top bar; and still no token goes with the request.
TEST_F(HealthPageTest, SignedInThePageStandsOutsideTheLayoutAndSendsNoToken) {
    auto held = service.hold("GET", "/api/health", Answer::data(kHealth));
    open_page("健康", false);
    ASSERT_TRUE(held->wait_arrived(1, 5s));
    app->drain();
    EXPECT_EQ(main_html(), health_page(kLoadingHtml));

    held->release();
    ASSERT_TRUE(app->settle());
    EXPECT_EQ(main_html(), kHealthShown);
    const auto loads = requests_to("GET", "/api/health");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].target, "/api/health");
    EXPECT_EQ(loads[0].header("Accept"), "application/json");
    EXPECT_EQ(loads[0].header_count("Authorization"), 0u);
}

TEST_F(HealthPageTest, SignedOutThePageIsShownAsItIsSignedIn) {
    service.on("GET", "/api/health", Answer::data(kHealth));
    mount_at("/system/health", std::nullopt);
    EXPECT_EQ(main_html(), kHealthShown);
    const auto loads = requests_to("GET", "/api/health");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].header_count("Authorization"), 0u);
}

// The flags are shown independently; the backup pair restorable first; the
// uptime in full milliseconds with its sign; a bad pair or a status outside
// 2xx fails the whole load under the title.
TEST_F(HealthPageTest, AnswersAndFailuresUnderTheTitle) {
    struct Case {
        const char* name;
        Answer answer;
        std::string body;
    };
    const Case cases[] = {
        {"empty object", Answer::data("{}"), tiles("异常", "断开", "0", "0", "0 / 0", "否")},
        {"sound without database", Answer::data(R"({"ok":true,"db":false,"uptime_ms":-1})"),
         tiles("正常", "断开", "0", "-1", "0 / 0", "否")},
        {"limits", Answer::data(R"({"migrations":18446744073709551615,"uptime_ms":9223372036854775807,)"
                                R"("backups":[18446744073709551615,0]})"),
         tiles("异常", "断开", "18446744073709551615", "9223372036854775807", "0 / 18446744073709551615", "否")},
        {"array form", Answer::data(R"([false,true,2,10,[4,1],true])"),
         tiles("异常", "已连接", "2", "10", "1 / 4", "是")},
        {"one backup count", Answer::data(R"({"backups":[5]})"),
         error_html("数据解析失败：invalid length 1, expected a tuple of size 2")},
        {"negative backup count", Answer::data(R"({"backups":[5,-3]})"),
         error_html("数据解析失败：invalid value: integer `-3`, expected usize")},
        {"null", Answer::data("null"), error_html("数据解析失败：invalid type: null, expected struct Health")},
        {"HTTP status", Answer::text(503, R"({"ok":false})"),
         error_html(R"(HTTP 503 Service Unavailable：{"ok":false})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("GET", "/api/health", c.answer);
        mount_at("/system/health", "tok");
        EXPECT_EQ(main_html(), health_page(c.body));
    }
}

}  // namespace
}  // namespace orvan::testing
