// The page frame on a small list page of its own, against the local service:
// the loader and its display, the reload counter, the ending of actions, row
// keys, and what leaving the page drops.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/client/request_core.hpp"
#include "api/json/json_value.hpp"
#include "api/records/request_bodies.hpp"
#include "pages/app_fixture.hpp"
#include "ui/actions.hpp"
#include "ui/page_frame.hpp"
#include "ui/page_values.hpp"
#include "ui/table.hpp"

namespace orvan::testing {
namespace {

using namespace std::chrono_literals;
using namespace orvan::reactive;
using api::json::Value;

// Two places: the frame's page and somewhere else to leave it for.
struct TestRoute {
    // False is the list page at "/", true the page at "/other"; to_path and parse map between the
    // two.
    bool other = false;
    std::string to_path() const { return other ? "/other" : "/"; }
    // Only the two exact paths parse; any other, such as "/x" or "/other/", gives the error text
    // "no route".
    static std::expected<TestRoute, std::string> parse(std::string_view path) {
        if (path == "/") return TestRoute{};
        if (path == "/other") return TestRoute{true};
        return std::unexpected(std::string("no route"));
    }
    // Defined after ItemsPage, because the "/" page renders component<ItemsPage>().
    Node render(int depth) const;
    friend bool operator==(const TestRoute&, const TestRoute&) = default;
};

// Returns either the decoded list of JSON values or the error text. The signed-out test shows that
// no Authorization header goes out when the token is absent.
Task<std::expected<std::vector<Value>, std::string>> load_items(std::string token) {
    co_return co_await api::get<std::vector<Value>>("/api/test/items", std::move(token));
}

Task<ui::Outcome> add_item(std::string token, std::string name) {
    // The typed name goes under "violated" exactly as typed, spaces included, and impact is always
    // empty. The test of endings checks the body {"violated":"  甲 ","impact":""}.
    const api::BreachCreateRequest body{.violated = std::move(name), .impact = ""};
    // outcome_of turns the request result into the page's Outcome. Success carries "已添加" to the
    // okmsg box, and a failure carries its error text, for example "[7] busy".
    co_return ui::outcome_of(co_await api::post_discard("/api/test/items", std::move(token), body), "已添加");
}

Task<ui::Outcome> delete_item(std::string token, std::string id) {
    // The success text is built by a callable from the row's id. An id of "c" gives "已删除 c".
    co_return ui::outcome_of(co_await api::del("/api/test/items/" + id, std::move(token)),
                             [&] { return "已删除 " + id; });
}

// The page's counter, for the tests to read.
std::optional<Signal<std::int32_t>> seen_reload;

// The hooks run in the same order on every render, and each render publishes the page's own reload
// counter to seen_reload.
struct ItemsPage {
    Node render() const {
        // AuthState is provided by the root that mount_page builds, so every page under the Router
        // shares its token cell.
        const AuthState auth = use_context<AuthState>();
        // The typed name is page state: it survives actions and reloads, but a page opened again
        // starts empty.
        auto name = use_state<std::string>(std::string());
        const ui::Messages messages = ui::use_messages();
        auto reload = ui::use_reload();
        // The loader reruns on each store into reload. While a new load runs, the last result
        // stays shown, and a load still waiting is abandoned when a newer one starts.
        auto items = ui::use_list_loader(auth.token_text(), reload, &load_items);
        // Actions ties launches to the message boxes and the counter. Only a successful outcome
        // stores into reload, so failures leave it unchanged.
        const ui::Actions actions(auth, messages, reload);
        const Navigator navigator = use_navigator();
        // Set on every render, so after leaving and opening the page again the tests read the new
        // page's counter, which starts at 0.
        seen_reload = reload;

        // Signed out, the frame shows an h2 "需要登录" and no h1. The hooks above have already run by
        // then, so the loader still sends its request.
        return ui::PageFrame(auth, "条目",
                             {
                                 ui::MessageBoxes(messages),
                                 ui::Card("新增", {
                                                      ui::BoundField("名称", name, "名字"),
                                                      ui::Button("btn primary", "添加",
                                                                 [=] { actions.launch(add_item, name.peek()); }),
                                                      ui::Button("btn", "离开",
                                                                 [=] { navigator.push(TestRoute{true}); }),
                                                  }),
                                 ui::Card("列表", ui::Loaded(items, [=](const std::vector<Value>& list) {
                                              // Header row first, then one row for each element of
                                              // the list, in order.
                                              return ui::Table({"ID", "操作"}, list, [=](const Value& item) {
                                                  // A non-string id gives the empty text. The element
                                                  // {"id":7} becomes a row whose ID cell is "".
                                                  const std::string id = ui::key_text(item, "id");
                                                  // Each row's button carries that row's own id into
                                                  // delete_item through the same Actions.
                                                  return ui::Cells{text(id), ui::RowButton("btn sm", "删除", actions,
                                                                                           delete_item, id)};
                                              });
                                          })),
                             });
    }
};

// Only the top level draws; a nested depth renders nothing.
Node TestRoute::render(int depth) const {
    if (depth != 0) return empty();
    // The other page is a paragraph with a link whose label "回去" returns to "/".
    if (other) return el("p", {}, {text("别处"), link(TestRoute{}, "back", {text("回去")})});
    return component<ItemsPage>();
}

// The service and app come from AppTest; auth and the load counter are kept here for the tests.
class PageFrameTest : public AppTest {
protected:
    // The page signed in with `token` (or signed out), the token cell kept in `auth`.
    void mount_page(std::optional<std::string> token = "tok", bool settle = true) {
        // Drops the running app first, so its pages and loads end before the new one mounts.
        app.reset();
        app.emplace(
            [this, token] {
                // Seeded from the argument; std::nullopt mounts the page signed out.
                auto token_cell = use_state<std::optional<std::string>>(token);
                auto account = use_state<std::string>(std::string());
                // Assigned inside the root's render, so the fixture keeps hold of the same token
                // cell the pages read.
                auth = provide_context<AuthState>([&] { return AuthState{token_cell, account}; });
                return el("div", {attr("id", "main")}, {component<Router<TestRoute>>()});
            },
            settle);
    }

    // Answers every list load with one item "load-N", N counting the loads answered.
    void number_the_loads() {
        // Replaces any earlier GET route. The pre-increment makes the first answer "load-1", the
        // second "load-2", and so on.
        service.on("GET", "/api/test/items", [this](const RecordedRequest&) {
            return Answer::data(R"([{"id":"load-)" + std::to_string(++loads_answered) + R"("}])");
        });
    }

    std::vector<std::string> shown_ids() const {
        // Every row but the header's, without its button's text.
        std::vector<std::string> ids;
        // Row 0 is the header row, so counting starts at 1.
        const auto rows = app->find_all(query().tag("tr"));
        for (std::size_t i = 1; i < rows.size(); ++i) {
            std::string row = app->text(rows[i]);
            // Strips the trailing button label by its byte length, 6 in UTF-8. The row text "a删除"
            // gives "a", and a row with an empty id gives "".
            ids.push_back(row.substr(0, row.size() - std::string_view("删除").size()));
        }
        return ids;
    }

    // Returns std::nullopt when no element has the class. Otherwise it cuts at the first space, so
    // "⚠ HTTP 500 Internal Server Error：boom" keeps every later space.
    std::optional<std::string> box(const std::string& cls) const {
        // The text after the box's mark ("⚠ " or "✓ ").
        auto found = app->find(query().cls(cls));
        if (!found) return std::nullopt;
        const std::string shown = app->text(*found);
        const std::size_t blank = shown.find(' ');
        return blank == std::string::npos ? shown : shown.substr(blank + 1);
    }

    // The loader's waiting text, in a muted element.
    bool shows_loading() const { return app->find(query().cls("muted").text("加载中…")).has_value(); }

    // An ASSERT in a void helper returns only from the helper, and the calling test then goes on.
    void type_name(const std::string& text) { ASSERT_TRUE(app->type(query().tag("input").attr("placeholder", "名字"), text)); }
    // Clicks the first button whose text equals the label.
    void click(const std::string& label) { ASSERT_TRUE(app->click(query().tag("button").text(label))); }

    // Counts list loads answered by number_the_loads; the next answer's N is this value plus one.
    std::atomic<int> loads_answered{0};
};

TEST_F(PageFrameTest, LoadingTextOnlyBeforeTheFirstResultThenTheTable) {
    // Holding the only list load lets the page be seen before its first result.
    auto held = service.hold("GET", "/api/test/items", Answer::data(R"([{"id":"a"},{"id":"b"}])"));
    // Mounted without settling, so the held load is still waiting.
    mount_page("tok", false);
    EXPECT_TRUE(shows_loading());
    held->release();
    ASSERT_TRUE(app->settle());
    EXPECT_FALSE(shows_loading());
    EXPECT_EQ(shown_ids(), (std::vector<std::string>{"a", "b"}));
    // A table carries no attributes; only the controls in its cells do.
    const std::string table = app->outer_html(*app->find(query().tag("table")));
    EXPECT_EQ(table,
              "<table><thead><tr><th>ID</th><th>操作</th></tr></thead><tbody>"
              "<tr><td>a</td><td><button class=\"btn sm\">删除</button></td></tr>"
              "<tr><td>b</td><td><button class=\"btn sm\">删除</button></td></tr></tbody></table>");
    // The token from mount_page goes out as a bearer header.
    EXPECT_EQ(requests_to("GET", "/api/test/items").at(0).header("Authorization"), "Bearer tok");
}

TEST_F(PageFrameTest, SignedOutTheLoaderStillRunsWithoutAToken) {
    number_the_loads();
    // Signed out: the token cell starts empty.
    mount_page(std::nullopt);
    EXPECT_TRUE(app->find(query().tag("h2").text("需要登录")));
    EXPECT_FALSE(app->find(query().tag("h1")));
    const auto loads = requests_to("GET", "/api/test/items");
    // The loader runs once even without a token.
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].header_count("Authorization"), 0u);
}

// While the list loads again the last result stays; a store into the counter
// abandons a load still waiting, and the load started last is what shows.
TEST_F(PageFrameTest, ReloadKeepsTheTableAbandonsTheWaitingLoadAndShowsTheLast) {
    number_the_loads();
    service.on("POST", "/api/test/items", Answer::data("null"));
    mount_page();
    // The mount's own load, answered first.
    EXPECT_EQ(shown_ids(), std::vector<std::string>{"load-1"});

    // Replaces the numbering route, so the next load waits.
    auto held = service.hold("GET", "/api/test/items", Answer::data(R"([{"id":"held"}])"));
    click("添加");
    // The successful POST stores 1, which starts the held load.
    ASSERT_TRUE(pump_until([&] { return held->arrived() == 1; }));
    EXPECT_EQ(box("okmsg"), "已添加");
    EXPECT_EQ(seen_reload->peek(), 1);
    // The old rows stay and no loading text shows while the held load waits.
    EXPECT_EQ(shown_ids(), std::vector<std::string>{"load-1"});
    EXPECT_FALSE(shows_loading());

    number_the_loads();  // the latest route answers from here on
    click("添加");
    ASSERT_TRUE(app->settle());
    // The second success stores 2 and starts a load answered "load-2", since one load had been
    // answered before.
    EXPECT_EQ(seen_reload->peek(), 2);
    EXPECT_TRUE(held->wait_closed_by_client(1, 5s));  // the waiting load was dropped
    // Releasing the abandoned load changes nothing on the page.
    held->release();
    ASSERT_TRUE(app->settle());
    EXPECT_EQ(shown_ids(), std::vector<std::string>{"load-2"});
}

// Both clicks read the counter at 0, so both store 1; each store loads again.
TEST_F(PageFrameTest, TwoQuickClicksStoreTheSameValueAndEachLoadsAgain) {
    number_the_loads();
    mount_page();
    // Each POST is held, so both clicks launch before either ends.
    auto first = service.hold("POST", "/api/test/items", Answer::data("null"));
    click("添加");
    ASSERT_TRUE(first->wait_arrived(1, 5s));
    auto second = service.hold("POST", "/api/test/items", Answer::data("null"));
    click("添加");
    ASSERT_TRUE(second->wait_arrived(1, 5s));

    second->release();
    // The second success stores 1; the load it starts is the second load overall.
    ASSERT_TRUE(pump_until([&] { return shown_ids() == std::vector<std::string>{"load-2"}; }));
    EXPECT_EQ(seen_reload->peek(), 1);
    first->release();
    ASSERT_TRUE(app->settle());

    EXPECT_EQ(seen_reload->peek(), 1);
    // One load at mount plus one per store, even though both stores wrote the same value.
    EXPECT_EQ(requests_to("GET", "/api/test/items").size(), 3u);
    EXPECT_EQ(shown_ids(), std::vector<std::string>{"load-3"});
}

TEST_F(PageFrameTest, EndingsSetTheBoxesInTheFramesOrderAndInputsKeepTheirText) {
    number_the_loads();
    mount_page();
    type_name("  甲 ");

    struct Step {
        Answer answer;
        std::optional<std::string> error;
        std::optional<std::string> ok;
        std::int32_t reload;
    };
    // The two failures leave the counter at 1 and clear the okmsg box. The second success raises
    // the counter to 2 and replaces the error with "已添加".
    const Step steps[] = {
        {Answer::data("null"), std::nullopt, "已添加", 1},
        {Answer::envelope(7, "busy"), "[7] busy", std::nullopt, 1},
        {Answer::text(500, "boom"), "HTTP 500 Internal Server Error：boom", std::nullopt, 1},
        {Answer::data("{}"), std::nullopt, "已添加", 2},
    };
    for (const Step& step : steps) {
        service.on("POST", "/api/test/items", step.answer);
        click("添加");
        ASSERT_TRUE(app->settle());
        EXPECT_EQ(box("error"), step.error);
        EXPECT_EQ(box("okmsg"), step.ok);
        EXPECT_EQ(seen_reload->peek(), step.reload);
        // The typed text, including its spaces, survives success and failure alike.
        EXPECT_EQ(app->property(*app->find(query().tag("input")), "value"), "  甲 ");
    }
    const auto posts = requests_to("POST", "/api/test/items");
    ASSERT_EQ(posts.size(), 4u);
    EXPECT_EQ(posts[0].body, R"({"violated":"  甲 ","impact":""})");
    EXPECT_EQ(posts[0].header("Authorization"), "Bearer tok");
}

// The row's key goes to the action; a failed reload after a success keeps
// the success text and shows the failure in the list's place.
TEST_F(PageFrameTest, RowButtonsCarryTheirKeyAndAFailedReloadKeepsTheSuccess) {
    // The number id 7 shows as an empty cell, so "c" is in the third row.
    service.on("GET", "/api/test/items", Answer::data(R"([{"id":"a"},{"id":7},{"id":"c"}])"));
    service.on("DELETE", "/api/test/items/c", Answer::data("null"));
    mount_page();
    EXPECT_EQ(shown_ids(), (std::vector<std::string>{"a", "", "c"}));

    // From here every list load fails, including the reload after the delete.
    service.on("GET", "/api/test/items", Answer::envelope(3, "gone"));
    const auto buttons = app->find_all(query().tag("button").text("删除"));
    ASSERT_EQ(buttons.size(), 3u);
    // buttons[2] is the row with the id "c".
    app->click(buttons[2]);
    ASSERT_TRUE(app->settle());
    EXPECT_EQ(requests_to("DELETE", "/api/test/items/c").size(), 1u);
    EXPECT_EQ(box("okmsg"), "已删除 c");
    EXPECT_EQ(box("error"), "[3] gone");  // in the list's card: the page's own error is empty
    EXPECT_FALSE(app->find(query().tag("table")));
}

// The page is left while its POST is still held.
TEST_F(PageFrameTest, LeavingThePageWhileAnActionWaitsShowsItsOutcomeNowhere) {
    number_the_loads();
    mount_page();
    auto held = service.hold("POST", "/api/test/items", Answer::envelope(9, "late"));
    type_name("x");
    click("添加");
    ASSERT_TRUE(held->wait_arrived(1, 5s));
    click("离开");
    EXPECT_TRUE(app->find(query().tag("p").text_contains("别处")));
    // Leaving drops the waiting request on the client side.
    EXPECT_TRUE(held->wait_closed_by_client(1, 5s));
    held->release();
    ASSERT_TRUE(app->settle());

    // The late envelope error reaches no box, because the page that launched it is gone.
    EXPECT_FALSE(box("error"));

    // Opened again: empty inputs, no messages, a new load.
    ASSERT_TRUE(app->click(query().tag("a").text("回去")));
    ASSERT_TRUE(app->settle());
    EXPECT_EQ(app->property(*app->find(query().tag("input")), "value"), "");
    EXPECT_FALSE(box("error"));
    EXPECT_FALSE(box("okmsg"));
    EXPECT_EQ(seen_reload->peek(), 0);
    // A new page gets a new counter and a new load, the second one answered.
    EXPECT_EQ(shown_ids(), std::vector<std::string>{"load-2"});
}

}  // namespace
}  // namespace orvan::testing
