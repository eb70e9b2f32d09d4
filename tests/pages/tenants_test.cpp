// The tenants page against the local service: its one read-only table and
// what a failed or refused load shows in its card.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "pages/app_fixture.hpp"

namespace orvan::testing {
namespace {

using namespace std::chrono_literals;

class TenantsTest : public AppTest {};

// The page is a title and one card, whose body is the table, the loading markup or an error.
std::string tenants_page(const std::string& card_body) {
    return "<h1 class=\"h2\">租户</h1>" + card_html("租户列表", card_body);
}

// Five columns; created_at has none.
const std::string kHeaderRow = "<thead><tr><th>ID</th><th>邮箱</th><th>名称</th><th>角色</th><th>状态</th></tr></thead>";

// Texts as received; an empty role or status keeps its cell; created_at and
// extra members are not shown, and a missing created_at is accepted.
TEST_F(TenantsTest, PageShowsEveryTenantAsReceived) {
    // Three tenants: one with created_at and an extra member, one with empty role and status and
    // no created_at, and one in array form by position.
    auto held = service.hold(
        "GET", "/api/tenants",
        Answer::data(R"([{"id":"t2","email":"b@x.io","name":"<B>","role":"admin","status":"active",)"
                     R"("created_at":1700000000000,"extra":[1]},)"
                     R"({"id":"t1","email":"a@x.io","name":"A","role":"","status":""},)"
                     R"(["t3","c@x.io","C","user","disabled"]])"));
    open_page("租户", false);
    ASSERT_TRUE(held->wait_arrived(1, 5s));
    app->drain();
    // While the load is held, the card shows the loading markup.
    EXPECT_EQ(page_html(), tenants_page(kLoadingHtml));

    held->release();
    ASSERT_TRUE(app->settle());
    // Rows keep the answer's order, t2 before t1, and the name "<B>" is escaped.
    EXPECT_EQ(page_html(), tenants_page("<table>" + kHeaderRow +
                                        "<tbody>"
                                        "<tr><td>t2</td><td>b@x.io</td><td>&lt;B&gt;</td><td>admin</td><td>active</td></tr>"
                                        "<tr><td>t1</td><td>a@x.io</td><td>A</td><td></td><td></td></tr>"
                                        "<tr><td>t3</td><td>c@x.io</td><td>C</td><td>user</td><td>disabled</td></tr>"
                                        "</tbody></table>"));
    const auto loads = requests_to("GET", "/api/tenants");
    ASSERT_EQ(loads.size(), 1u);
    // The target is the bare path, with no query.
    EXPECT_EQ(loads[0].target, "/api/tenants");
    EXPECT_EQ(loads[0].header("Authorization"), "Bearer tok");
}

TEST_F(TenantsTest, AnswersAndFailuresInTheCard) {
    struct Case {
        const char* name;
        Answer answer;
        std::string card_body;
    };
    // One tenant missing its email fails the whole list, while a 403 status and a 403 code each
    // show their own text.
    const Case cases[] = {
        {"empty list", Answer::data("[]"), "<table>" + kHeaderRow + "<tbody></tbody></table>"},
        {"null", Answer::data("null"), error_html("数据解析失败：invalid type: null, expected a sequence")},
        {"tenant without email",
         Answer::data(R"([{"id":"t1","email":"a@x.io","name":"A","role":"r","status":"s"},)"
                      R"({"id":"t2","name":"B","role":"r","status":"s"}])"),
         error_html("数据解析失败：missing field `email`")},
        {"refused by status", Answer::text(403, "forbidden"), error_html("HTTP 403 Forbidden：forbidden")},
        {"refused by code", Answer::envelope(403, "admins only"), error_html("[403] admins only")},
    };
    // Each case replaces the answer and reopens the page.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("GET", "/api/tenants", c.answer);
        open_page("租户");
        EXPECT_EQ(page_html(), tenants_page(c.card_body));
    }
}

}  // namespace
}  // namespace orvan::testing
