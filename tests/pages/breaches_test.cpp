// The breaches page: the list of plain JSON values read by two keys, the
// registration's body, and the list loading again after a registration.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "pages/app_fixture.hpp"

namespace orvan::testing {
namespace {

using namespace std::chrono_literals;

// Adds nothing to AppTest. The tests use its open_page, click, box, type_into and input_value
// directly.
class BreachesTest : public AppTest {};

// The heading and registration card with both fields empty. Every expected page begins with this,
// and list_card wraps what the list card shows under its title.
constexpr std::string_view kTop =
    "<h1 class=\"h2\">越界处置</h1><div class=\"card\"><h3 class=\"card-title\">登记越界</h3>"
    "<label>违反法则</label><input class=\"input\" value=\"\" placeholder=\"\">"
    "<label>影响</label><input class=\"input\" value=\"\" placeholder=\"\">"
    "<button class=\"btn primary\">登记</button></div>";

std::string list_card(std::string_view inside) {
    return "<div class=\"card\"><h3 class=\"card-title\">开放越界</h3>" + std::string(inside) + "</div>";
}

// Only a JSON string under the key shows; the elements keep the service's order.
TEST_F(BreachesTest, ListsEachElementsTwoStringKeysInTheOrderReceived) {
    // The held answer is sent only on release(), so the page can be checked mid-load. Only string
    // values show. {"violated":1,"impact":null}, the bare 7 and "R3" give empty cells, and
    // {"violated":"R1","impact":true} gives R1 and an empty cell.
    auto held = service.hold(
        "GET", "/api/kernel/breaches",
        Answer::data(R"([{"impact":"泄露","violated":"R2","id":"x"},7,{"violated":1,"impact":null},)"
                     R"({"violated":["R1"],"impact":{"k":"v"}},{"impact":"仅影响"},"R3",{"violated":"R1","impact":true}])"));
    // The token is written before mounting so the app starts signed in and the sidebar link
    // exists.
    home.write_token_file("tok");
    mount_app();
    ASSERT_TRUE(app->click(query().tag("a").cls("nav-link").text("越界处置")));
    // There is no settle after the click, because the held GET has not answered and the card still
    // shows its loading text.
    EXPECT_EQ(page_html(), std::string(kTop) + list_card("<div class=\"muted\">加载中…</div>"));

    held->release();
    ASSERT_TRUE(app->settle());
    EXPECT_EQ(page_html(), std::string(kTop) +
                               list_card("<table><thead><tr><th>违反</th><th>影响</th></tr></thead><tbody>"
                                         "<tr><td>R2</td><td>泄露</td></tr>"
                                         "<tr><td></td><td></td></tr>"
                                         "<tr><td></td><td></td></tr>"
                                         "<tr><td></td><td></td></tr>"
                                         "<tr><td></td><td>仅影响</td></tr>"
                                         "<tr><td></td><td></td></tr>"
                                         "<tr><td>R1</td><td></td></tr></tbody></table>"));
    // The list is loaded once, with no query, and carries the bearer token.
    const auto loads = requests_to("GET", "/api/kernel/breaches");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].target, "/api/kernel/breaches");
    EXPECT_EQ(loads[0].header("Authorization"), "Bearer tok");
}

// A failed load shows in the list's card; the page's own boxes stay empty.
TEST_F(BreachesTest, LoadFailureShowsInTheListCardAndAnEmptyListShowsTheHeaders) {
    struct Case {
        Answer answer;
        std::string shown;
    };
    // A null fails as "expected a sequence", a 401 envelope shows as "[401] unauthorised", and an
    // empty array gives headers over an empty tbody. kTop is unchanged in each case, so no page
    // box appears.
    const Case cases[] = {
        {Answer::data("null"), "<div class=\"error\">⚠ 数据解析失败：invalid type: null, expected a sequence</div>"},
        {Answer::envelope(401, "unauthorised"), "<div class=\"error\">⚠ [401] unauthorised</div>"},
        {Answer::data("[]"), "<table><thead><tr><th>违反</th><th>影响</th></tr></thead><tbody></tbody></table>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        service.on("GET", "/api/kernel/breaches", c.answer);
        open_page("越界处置");
        EXPECT_EQ(page_html(), std::string(kTop) + list_card(c.shown));
        // Dropping the app makes the next open_page mount a fresh one that loads under the next
        // case's answer.
        app.reset();
    }
}

// A registration sends both keys as typed and loads the list again; a
// failed one leaves the table and loads nothing.
TEST_F(BreachesTest, RegistrationSendsBothKeysAndReloadsOnlyOnSuccess) {
    service.on("GET", "/api/kernel/breaches", Answer::data(R"([{"violated":"R1","impact":"旧"}])"));
    open_page("越界处置");

    // Data of null is enough for a registration to succeed.
    service.on("POST", "/api/kernel/breaches", Answer::data("null"));
    // The reload's answer is set before the click, so after success the table has three rows: the
    // header and two entries.
    service.on("GET", "/api/kernel/breaches", Answer::data(R"([{"violated":"R1","impact":"旧"},{"violated":"","impact":""}])"));
    click("登记");
    auto posts = requests_to("POST", "/api/kernel/breaches");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].target, "/api/kernel/breaches");
    EXPECT_EQ(posts[0].body, R"({"violated":"","impact":""})");
    EXPECT_EQ(posts[0].header("Authorization"), "Bearer tok");
    EXPECT_EQ(box("okmsg"), "已登记越界");
    EXPECT_EQ(requests_to("GET", "/api/kernel/breaches").size(), 2u);
    EXPECT_EQ(app->find_all(query().tag("tr")).size(), 3u);

    // The fields are chosen by position: 0 is 违反法则 and 1 is 影响. Spaces survive and the quotes are
    // JSON-escaped in the body.
    type_into(0, " R7 ");
    type_into(1, "数据 \"外泄\"");
    // A nonzero code fails even with data attached, so there is no reload, the table keeps its
    // three rows and the inputs keep their text.
    service.on("POST", "/api/kernel/breaches", Answer::envelope(6, "重复登记", R"({"id":"b1"})"));
    click("登记");
    posts = requests_to("POST", "/api/kernel/breaches");
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[1].body, R"({"violated":" R7 ","impact":"数据 \"外泄\""})");
    EXPECT_EQ(box("error"), "[6] 重复登记");
    EXPECT_EQ(box("okmsg"), std::nullopt);
    EXPECT_EQ(requests_to("GET", "/api/kernel/breaches").size(), 2u);
    EXPECT_EQ(app->find_all(query().tag("tr")).size(), 3u);
    EXPECT_EQ(input_value(0), " R7 ");
    EXPECT_EQ(input_value(1), "数据 \"外泄\"");
}

// While the list loads again the table stays; a failing reload shows in the
// card and the success text stays.
TEST_F(BreachesTest, AfterARegistrationTheTableStaysUntilTheReloadAndItsFailureKeepsTheSuccess) {
    service.on("GET", "/api/kernel/breaches", Answer::data(R"([{"violated":"R1","impact":"旧"}])"));
    open_page("越界处置");

    service.on("POST", "/api/kernel/breaches", Answer::data(R"({"id":"b2"})"));
    // The POST answers at once while the reload that follows it is held with a 500 envelope.
    auto held = service.hold("GET", "/api/kernel/breaches", Answer::envelope(500, "列表不可用"));
    ASSERT_TRUE(app->click(query().tag("button").text("登记")));
    // Drains every millisecond, for up to 5 s, until the held reload arrives, so the page can be
    // inspected while that request is still pending.
    const auto limit = std::chrono::steady_clock::now() + 5s;
    while (held->arrived() == 0 && std::chrono::steady_clock::now() < limit) {
        app->drain();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(held->arrived(), 1u);
    EXPECT_EQ(box("okmsg"), "已登记越界");
    EXPECT_TRUE(app->find(query().tag("td").text("R1")));
    // During the reload the old table stays and no loading text replaces it.
    EXPECT_FALSE(app->find(query().text("加载中…")));

    held->release();
    ASSERT_TRUE(app->settle());
    // The success box sits right after the heading, spliced into kTop at the heading's length. The
    // failed reload shows its error in the card instead of the table.
    EXPECT_EQ(page_html(), std::string(kTop).insert(std::string_view("<h1 class=\"h2\">越界处置</h1>").size(),
                                                    "<div class=\"okmsg\">✓ 已登记越界</div>") +
                               list_card("<div class=\"error\">⚠ [500] 列表不可用</div>"));
}

}  // namespace
}  // namespace orvan::testing
