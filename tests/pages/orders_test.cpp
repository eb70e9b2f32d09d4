// The orders page against the local service: its form card and its list with
// a pay button on every row, placing and paying (each names the answered
// order and loads the list again), and the failures of each.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "pages/app_fixture.hpp"

namespace orvan::testing {
namespace {

using namespace std::chrono_literals;
using orvan::local_service::json_quote;

class OrdersTest : public AppTest {
protected:
    // Counts list loads: one from opening the page, plus one for each successful place or pay.
    std::size_t list_loads() const { return requests_to("GET", "/api/orders").size(); }
};

// The form card holds a label, its input and a primary button, with no row wrapper around the
// button.
const std::string kFormCard = card_html("下单",
                                        "<label>套餐ID</label><input class=\"input\" value=\"\" placeholder=\"\">"
                                        "<button class=\"btn primary\">下单</button>");

// Success and error boxes appear between the heading and the form card.
std::string orders_page(const std::string& list_body, const std::string& boxes = "") {
    return "<h1 class=\"h2\">订单</h1>" + boxes + kFormCard + card_html("订单列表", list_body);
}

std::string orders_table(const std::string& rows) {
    return "<table><thead><tr><th>订单</th><th>金额(分)</th><th>状态</th><th>操作</th></tr></thead><tbody>" + rows +
           "</tbody></table>";
}

// Every row gets a pay button, whatever its status.
std::string order_row(const std::string& id, const std::string& amount, const std::string& status) {
    return "<tr><td>" + id + "</td><td>" + amount + "</td><td>" + status +
           "</td><td><button class=\"btn\">支付</button></td></tr>";
}

// Amounts are cents as received; a paid order has its pay button too; a
// missing amount is 0 and a missing status an empty cell.
TEST_F(OrdersTest, PageShowsTheFormThenEveryOrderWithItsPayButton) {
    // The list answer is held so the loading state can be checked first. o2 carries the unsigned
    // 64-bit maximum amount, and o3 has only an id.
    auto held = service.hold("GET", "/api/orders",
                             Answer::data(R"([{"id":"o1","tenant":"t","plan_id":"pro","amount_cents":990,)"
                                          R"("status":"pending","created_at":1,"paid_at":0},)"
                                          R"({"id":"o2","amount_cents":18446744073709551615,"status":"paid"},)"
                                          R"({"id":"o3"}])"));
    open_page("订单", false);
    ASSERT_TRUE(held->wait_arrived(1, 5s));
    // drain renders while the answer is still held, so the list card shows the loading text and
    // the form is already there.
    app->drain();
    EXPECT_EQ(page_html(), orders_page(kLoadingHtml));

    held->release();
    ASSERT_TRUE(app->settle());
    EXPECT_EQ(page_html(), orders_page(orders_table(order_row("o1", "990", "pending") +
                                                    order_row("o2", "18446744073709551615", "paid") +
                                                    order_row("o3", "0", ""))));
    const auto loads = requests_to("GET", "/api/orders");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].header("Authorization"), "Bearer tok");
}

TEST_F(OrdersTest, ListAnswersAndFailuresInTheListCard) {
    struct Case {
        const char* name;
        Answer answer;
        std::string list_body;
    };
    // An order given as an array yields a row with id o9, amount 0 and an empty status. A null
    // where a list is expected is a parse error shown in the list card.
    const Case cases[] = {
        {"empty list", Answer::data("[]"), orders_table("")},
        {"array form", Answer::data(R"([["o9","t","p"]])"), orders_table(order_row("o9", "0", ""))},
        {"null", Answer::data("null"), error_html("数据解析失败：invalid type: null, expected a sequence")},
        {"service code", Answer::envelope(4, "no orders"), error_html("[4] no orders")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("GET", "/api/orders", c.answer);
        open_page("订单");
        EXPECT_EQ(page_html(), orders_page(c.list_body));
    }
}

// The typed plan id goes out untrimmed; the success text names the answer's
// id; only a success loads the list again, and an answer that is no order
// is a failure although the service may have made it.
TEST_F(OrdersTest, PlaceOrderSendsThePlanIdAndReloadsOnSuccess) {
    service.on("GET", "/api/orders", Answer::data("[]"));
    open_page("订单");
    // The plan id is typed once and reused for every step, spaces included.
    type_input(" pro ");

    struct Step {
        const char* name;
        Answer answer;
        std::optional<std::string> error;
        std::optional<std::string> ok;
        std::size_t loads;
    };
    // The steps run in order on one page, and loads counts every list load so far. "placed"
    // reloads, giving 2, and "refused" stays at 2. The empty answer is still a success, with an
    // empty id in the text, and reloads to 3. The null and string answers fail and stay at 3.
    const Step steps[] = {
        {"placed", Answer::data(R"({"id":"o7","plan_id":"pro","status":"pending"})"), std::nullopt, "已下单 o7", 2},
        {"refused", Answer::envelope(404, "no such plan"), "[404] no such plan", std::nullopt, 2},
        {"empty answer", Answer::data("{}"), std::nullopt, "已下单 ", 3},
        {"null answer", Answer::data("null"), "数据解析失败：invalid type: null, expected struct Order", std::nullopt, 3},
        {"text answer", Answer::data(R"("o8")"),
         "数据解析失败：invalid type: string \"o8\", expected struct Order", std::nullopt, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        service.on("POST", "/api/orders", step.answer);
        click("下单");
        EXPECT_EQ(box("error"), step.error);
        EXPECT_EQ(box("okmsg"), step.ok);
        EXPECT_EQ(list_loads(), step.loads);
        // No outcome clears the input.
        EXPECT_EQ(input_value(), " pro ");
    }
    const auto posts = requests_to("POST", "/api/orders");
    // There is one POST per step, and each has the same untrimmed body and headers, whatever the
    // answer.
    ASSERT_EQ(posts.size(), 5u);
    for (const auto& post : posts) {
        EXPECT_EQ(post.body, R"({"plan_id":" pro "})");
        EXPECT_EQ(post.header("Authorization"), "Bearer tok");
        EXPECT_EQ(post.header("Content-Type"), "application/json");
    }
}

TEST_F(OrdersTest, EmptyPlanIdIsSent) {
    service.on("GET", "/api/orders", Answer::data("[]"));
    service.on("POST", "/api/orders", Answer::data(R"({"id":"o1"})"));
    open_page("订单");
    click("下单");
    // With nothing typed, the success box appears between the heading and the form, and the list
    // is reloaded into an empty table.
    EXPECT_EQ(page_html(), orders_page(orders_table(""), "<div class=\"okmsg\">✓ 已下单 o1</div>"));
    const auto posts = requests_to("POST", "/api/orders");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body, R"({"plan_id":""})");
}

// A row's button pays that very order, its id one encoded path segment; the
// text names the answer's id and status, unencoded; a paid order can be
// paid again, and the service's answer decides.
TEST_F(OrdersTest, PayPostsToTheRowsOrderAndNamesTheAnsweredOrder) {
    // The id contains a slash, a question mark, a hash, a percent sign and a space. Each is
    // percent-encoded within one path segment: %2F, %3F, %23, %25 and %20.
    const std::string odd_id = "a/b?c#d%e f";
    const std::string odd_path = "/api/orders/a%2Fb%3Fc%23d%25e%20f/pay";
    service.on("GET", "/api/orders",
               Answer::data(R"([{"id":"o1","status":"paid"},{"id":)" + json_quote(odd_id) + R"(,"status":"new"}])"));
    open_page("订单");

    struct Step {
        const char* name;
        std::size_t row;
        std::string path;
        Answer answer;
        std::optional<std::string> error;
        std::optional<std::string> ok;
        bool reloads;
    };
    // Row 0 is o1, already paid, and paying it again is accepted. The success text uses the
    // answer's id and status, not the row's, and shows the odd id unencoded. An empty answer still
    // succeeds, giving empty names. A refusal or a null answer shows an error and does not reload.
    const Step steps[] = {
        {"paid again", 0, "/api/orders/o1/pay", Answer::data(R"({"id":"o1-2","status":"S"})"), std::nullopt,
         "已支付 o1-2（S）", true},
        {"odd id", 1, odd_path, Answer::data(R"({"id":)" + json_quote(odd_id) + R"(,"status":"paid"})"),
         std::nullopt, "已支付 " + odd_id + "（paid）", true},
        {"refused", 0, "/api/orders/o1/pay", Answer::envelope(409, "already paid"), "[409] already paid",
         std::nullopt, false},
        {"empty answer", 1, odd_path, Answer::data("{}"), std::nullopt, "已支付 （）", true},
        {"null answer", 0, "/api/orders/o1/pay", Answer::data("null"),
         "数据解析失败：invalid type: null, expected struct Order", std::nullopt, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        service.on("POST", step.path, step.answer);
        // The counts are taken before each click, because the steps reuse the same paths and the
        // list reloads between them.
        const std::size_t loads_before = list_loads();
        const std::size_t pays_before = requests_to("POST", step.path).size();
        // The row index picks which of the pay buttons is clicked.
        click("支付", step.row);
        EXPECT_EQ(box("error"), step.error);
        EXPECT_EQ(box("okmsg"), step.ok);
        EXPECT_EQ(list_loads(), loads_before + (step.reloads ? 1 : 0));
        const auto pays = requests_to("POST", step.path);
        // Each click makes exactly one new POST to that row's path, with an empty object as its
        // body.
        ASSERT_EQ(pays.size(), pays_before + 1);
        EXPECT_EQ(pays.back().target, step.path);
        EXPECT_EQ(pays.back().body, "{}");
        EXPECT_EQ(pays.back().header("Authorization"), "Bearer tok");
        EXPECT_EQ(pays.back().header("Content-Type"), "application/json");
    }
}

}  // namespace
}  // namespace orvan::testing
