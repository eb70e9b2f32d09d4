// The plans page against the local service: its one read-only table, the
// ticks of its permission columns, and what a failed load shows in its card.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "pages/app_fixture.hpp"

namespace orvan::testing {
namespace {

using namespace std::chrono_literals;

class PlansTest : public AppTest {};

std::string plans_page(const std::string& card_body) {
    return "<h1 class=\"h2\">套餐</h1>" + card_html("可选套餐", card_body);
}

const std::string kHeaderRow =
    "<thead><tr><th>名称</th><th>价格(分)</th><th>周期(天)</th><th>设备</th><th>模型</th><th>插件</th></tr></thead>";

// Prices are cents as received, never divided; a disabled plan is listed;
// two plans of one name keep the service's order.
TEST_F(PlansTest, PageShowsEveryPlanInTheServicesOrder) {
    auto held = service.hold(
        "GET", "/api/plans",
        Answer::data(R"([{"id":"p1","name":"Pro","price_cents":990,"period_days":30,"max_devices":5,)"
                     R"("max_requests_per_day":1000,"allow_providers":true,"allow_plugins":false,)"
                     R"("features":["a"],"enabled":false},)"
                     R"({"id":"p2","name":"Free","price_cents":0},)"
                     R"(["p3","Pro",18446744073709551615,4294967295,1,0,false,true]])"));
    open_page("套餐", false);
    ASSERT_TRUE(held->wait_arrived(1, 5s));
    app->drain();
    EXPECT_EQ(page_html(), plans_page(kLoadingHtml));

    held->release();
    ASSERT_TRUE(app->settle());
    EXPECT_EQ(page_html(), plans_page("<table>" + kHeaderRow +
                                      "<tbody>"
                                      "<tr><td>Pro</td><td>990</td><td>30</td><td>5</td><td>✓</td><td>✗</td></tr>"
                                      "<tr><td>Free</td><td>0</td><td>0</td><td>0</td><td>✗</td><td>✗</td></tr>"
                                      "<tr><td>Pro</td><td>18446744073709551615</td><td>4294967295</td><td>1</td>"
                                      "<td>✗</td><td>✓</td></tr>"
                                      "</tbody></table>"));
    const auto loads = requests_to("GET", "/api/plans");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].target, "/api/plans");
    EXPECT_EQ(loads[0].header("Authorization"), "Bearer tok");
    EXPECT_EQ(loads[0].body, "");
}

// One bad element fails the whole list: no row is shown.
TEST_F(PlansTest, AnswersAndFailuresInTheCard) {
    struct Case {
        const char* name;
        Answer answer;
        std::string card_body;
    };
    const Case cases[] = {
        {"empty list", Answer::data("[]"), "<table>" + kHeaderRow + "<tbody></tbody></table>"},
        {"null", Answer::data("null"), error_html("数据解析失败：invalid type: null, expected a sequence")},
        {"object", Answer::data(R"({"id":"p1","name":"Pro"})"),
         error_html("数据解析失败：invalid type: map, expected a sequence")},
        {"plan without id", Answer::data(R"([{"id":"p1","name":"Pro"},{"name":"Free"}])"),
         error_html("数据解析失败：missing field `id`")},
        {"service code", Answer::envelope(7, "no plans"), error_html("[7] no plans")},
        {"HTTP status", Answer::text(500, "boom"), error_html("HTTP 500 Internal Server Error：boom")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("GET", "/api/plans", c.answer);
        open_page("套餐");
        EXPECT_EQ(page_html(), plans_page(c.card_body));
    }
}

}  // namespace
}  // namespace orvan::testing
