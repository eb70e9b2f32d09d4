// The usage page against the local service: its tiles and its counts table
// in one card, the counts in key order, and what a failed load shows.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "pages/app_fixture.hpp"

namespace orvan::testing {
namespace {

using namespace std::chrono_literals;

class UsageTest : public AppTest {};

std::string usage_page(const std::string& card_body) {
    return "<h1 class=\"h2\">用量</h1>" + card_html("用量概览", card_body);
}

std::string tiles(const std::string& tenant, const std::string& plan, const std::string& state,
                  const std::string& devices) {
    return "<div class=\"grid\">" + stat_html("租户", tenant) + stat_html("套餐", plan) + stat_html("状态", state) +
           stat_html("设备", devices) + "</div>";
}

std::string counts_table(const std::string& rows) {
    return "<table><thead><tr><th>指标</th><th>次数</th></tr></thead><tbody>" + rows + "</tbody></table>";
}

// The counts go by key in byte order (upper case first), not by the
// service's order or the counts; the devices pair has no blanks.
TEST_F(UsageTest, PageShowsTheTilesAndTheCountsInKeyOrder) {
    auto held = service.hold("GET", "/api/usage",
                             Answer::data(R"({"tenant":"acme","plan":"Pro","active":true,)"
                                          R"("counts":{"b":2,"a":10,"B":1},"devices":[3,5]})"));
    open_page("用量", false);
    ASSERT_TRUE(held->wait_arrived(1, 5s));
    app->drain();
    EXPECT_EQ(page_html(), usage_page(kLoadingHtml));

    held->release();
    ASSERT_TRUE(app->settle());
    EXPECT_EQ(page_html(), usage_page(tiles("acme", "Pro", "生效", "3/5") +
                                      counts_table("<tr><td>B</td><td>1</td></tr>"
                                                   "<tr><td>a</td><td>10</td></tr>"
                                                   "<tr><td>b</td><td>2</td></tr>")));
    const auto loads = requests_to("GET", "/api/usage");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].target, "/api/usage");
    EXPECT_EQ(loads[0].header("Authorization"), "Bearer tok");
}

// Missing fields read as empty ("失效", 0/0, no rows); any bad count or
// devices pair fails the whole load.
TEST_F(UsageTest, AnswersAndFailuresInTheCard) {
    struct Case {
        const char* name;
        Answer answer;
        std::string card_body;
    };
    const Case cases[] = {
        {"empty object", Answer::data("{}"), tiles("", "", "失效", "0/0") + counts_table("")},
        {"array form", Answer::data(R"(["t","P",false,{"x":18446744073709551615},[0,4294967295]])"),
         tiles("t", "P", "失效", "0/4294967295") + counts_table("<tr><td>x</td><td>18446744073709551615</td></tr>")},
        {"null", Answer::data("null"), error_html("数据解析失败：invalid type: null, expected struct UsageView")},
        {"negative count", Answer::data(R"({"counts":{"a":1,"b":-1}})"),
         error_html("数据解析失败：invalid value: integer `-1`, expected usize")},
        {"fractional count", Answer::data(R"({"counts":{"a":1.5}})"),
         error_html("数据解析失败：invalid type: floating point `1.5`, expected usize")},
        {"one device figure", Answer::data(R"({"devices":[3]})"),
         error_html("数据解析失败：invalid length 1, expected a tuple of size 2")},
        {"three device figures", Answer::data(R"({"devices":[3,5,7]})"),
         error_html("数据解析失败：invalid length 3, expected fewer elements in array")},
        {"second figure beyond 32 bits", Answer::data(R"({"devices":[3,4294967296]})"),
         error_html("数据解析失败：invalid value: integer `4294967296`, expected u32")},
        {"service code", Answer::envelope(2, "no usage"), error_html("[2] no usage")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("GET", "/api/usage", c.answer);
        open_page("用量");
        EXPECT_EQ(page_html(), usage_page(c.card_body));
    }
}

}  // namespace
}  // namespace orvan::testing
