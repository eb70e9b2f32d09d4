// The subscription page against the local service: its tiles card before its
// form card, subscribing (which names the answered plan and leaves the tiles
// as loaded), and what a failed load or subscription shows.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "pages/app_fixture.hpp"

namespace orvan::testing {
namespace {

using namespace std::chrono_literals;

class SubscriptionsTest : public AppTest {
protected:
    // Counts loads of the current subscription; opening the page makes one, and no subscribe below
    // adds to it.
    std::size_t loads() const { return requests_to("GET", "/api/subscriptions").size(); }
};

// The form card's markup, with an empty plan id input.
const std::string kFormCard = card_html("订阅新套餐",
                                        "<label>套餐ID</label><input class=\"input\" value=\"\" placeholder=\"\">"
                                        "<button class=\"btn primary\">订阅</button>");

// Builds the whole page: the title, then any message boxes, the current-subscription card holding
// current_body, then the form. For example, no boxes and kLoadingHtml give the loading page.
std::string subscription_page(const std::string& current_body, const std::string& boxes = "") {
    return "<h1 class=\"h2\">我的订阅</h1>" + boxes + card_html("当前订阅", current_body) + kFormCard;
}

// The four stat tiles in fixed order: plan name, state, days left and device limit.
std::string tiles(const std::string& plan, const std::string& state, const std::string& days,
                  const std::string& devices) {
    return "<div class=\"grid\">" + stat_html("套餐", plan) + stat_html("状态", state) +
           stat_html("剩余(天)", days) + stat_html("设备上限", devices) + "</div>";
}

TEST_F(SubscriptionsTest, PageShowsTheCurrentSubscriptionThenTheForm) {
    // Held so the loading card can be checked. plan_id, the times and quota members other than
    // max_devices do not show.
    auto held = service.hold("GET", "/api/subscriptions",
                             Answer::data(R"({"id":"s1","plan_id":"pro","plan_name":"Pro","started_at":1,)"
                                          R"("expires_at":2,"active":true,"days_left":30,)"
                                          R"("quota":{"max_devices":5,"max_requests_per_day":100,)"
                                          R"("allow_providers":true,"allow_plugins":true}})"));
    open_page("我的订阅", false);
    ASSERT_TRUE(held->wait_arrived(1, 5s));
    app->drain();
    // While the load is held, the current card shows the loading markup and the form is already
    // there.
    EXPECT_EQ(page_html(), subscription_page(kLoadingHtml));

    held->release();
    ASSERT_TRUE(app->settle());
    // active true becomes "生效中", while 30 and 5 come from days_left and quota.max_devices.
    EXPECT_EQ(page_html(), subscription_page(tiles("Pro", "生效中", "30", "5")));
    const auto loaded = requests_to("GET", "/api/subscriptions");
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].header("Authorization"), "Bearer tok");
}

// A missing active is "已失效", a missing quota 0 devices, a missing plan
// name an empty tile; null (no subscription) fails inside the card only.
TEST_F(SubscriptionsTest, LoadedAnswersAndFailuresInTheCurrentCard) {
    struct Case {
        const char* name;
        Answer answer;
        std::string current_body;
    };
    // A missing quota gives 0 devices but a null quota fails to parse, and a negative days_left is
    // shown as is. In array form the members go by position; the last is the quota, whose one
    // item, 2, is max_devices.
    const Case cases[] = {
        {"empty object", Answer::data("{}"), tiles("", "已失效", "0", "0")},
        {"inactive, days overdue", Answer::data(R"({"plan_name":"Old","active":false,"days_left":-3})"),
         tiles("Old", "已失效", "-3", "0")},
        {"array form", Answer::data(R"(["s","p","Team",0,0,true,9,[2]])"), tiles("Team", "生效中", "9", "2")},
        {"no subscription", Answer::data("null"),
         error_html("数据解析失败：invalid type: null, expected struct SubscriptionView")},
        {"quota null", Answer::data(R"({"quota":null})"),
         error_html("数据解析失败：invalid type: null, expected struct Quota")},
        {"HTTP status", Answer::text(502, "gateway"), error_html("HTTP 502 Bad Gateway：gateway")},
    };
    // Each case replaces the load answer and reopens the page.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("GET", "/api/subscriptions", c.answer);
        open_page("我的订阅");
        EXPECT_EQ(page_html(), subscription_page(c.current_body));
    }
}

// The success text names the answer's plan and days in full-width
// parentheses; the tiles keep what was loaded and nothing loads again.
TEST_F(SubscriptionsTest, SubscribeSendsThePlanIdAndNamesTheAnsweredSubscription) {
    // The loaded tiles read Free, 生效中, 7 and 1, and they must stay so after every subscription
    // below.
    service.on("GET", "/api/subscriptions",
               Answer::data(R"({"plan_name":"Free","active":true,"days_left":7,"quota":{"max_devices":1}})"));
    open_page("我的订阅");
    // The plan id is sent untrimmed, spaces included.
    type_input(" pro ");

    struct Step {
        const char* name;
        Answer answer;
        std::optional<std::string> error;
        std::optional<std::string> ok;
    };
    // Each step sends one POST. Success names the answer's plan_name and days_left, so an empty
    // object yields an empty name and 0 days.
    const Step steps[] = {
        {"subscribed", Answer::data(R"({"plan_name":"Pro","active":true,"days_left":30})"), std::nullopt,
         "已订阅 Pro（剩余 30 天）"},
        {"refused", Answer::envelope(409, "already subscribed"), "[409] already subscribed", std::nullopt},
        {"empty answer", Answer::data("{}"), std::nullopt, "已订阅 （剩余 0 天）"},
        {"null answer", Answer::data("null"), "数据解析失败：invalid type: null, expected struct SubscriptionView",
         std::nullopt},
        {"days overdue", Answer::data(R"({"plan_name":"Pro","days_left":-2})"), std::nullopt,
         "已订阅 Pro（剩余 -2 天）"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        service.on("POST", "/api/subscriptions", step.answer);
        click("订阅");
        EXPECT_EQ(box("error"), step.error);
        EXPECT_EQ(box("okmsg"), step.ok);
        // The input keeps its text after success and failure alike.
        EXPECT_EQ(input_value(), " pro ");
        EXPECT_EQ(app->outer_html(*app->find(query().cls("grid"))),
                  tiles("Free", "生效中", "7", "1"));
        EXPECT_EQ(loads(), 1u);
    }
    const auto posts = requests_to("POST", "/api/subscriptions");
    // Five steps make five POSTs, all with the same body.
    ASSERT_EQ(posts.size(), 5u);
    for (const auto& post : posts) {
        EXPECT_EQ(post.body, R"({"plan_id":" pro "})");
        EXPECT_EQ(post.header("Authorization"), "Bearer tok");
        EXPECT_EQ(post.header("Content-Type"), "application/json");
    }
}

// Nothing blocks an empty plan id, and a failed load leaves the form usable;
// the boxes stand between the title and the first card.
TEST_F(SubscriptionsTest, EmptyPlanIdIsSentEvenWhenTheLoadFailed) {
    // The load fails with null, yet the form below still sends.
    service.on("GET", "/api/subscriptions", Answer::data("null"));
    service.on("POST", "/api/subscriptions", Answer::data(R"({"plan_name":"Basic","days_left":1})"));
    open_page("我的订阅");
    // Nothing is typed, so the plan id sent is empty.
    click("订阅");
    // The error sits in the current card, and the success box between the title and that card.
    EXPECT_EQ(page_html(),
              subscription_page(error_html("数据解析失败：invalid type: null, expected struct SubscriptionView"),
                                "<div class=\"okmsg\">✓ 已订阅 Basic（剩余 1 天）</div>"));
    const auto posts = requests_to("POST", "/api/subscriptions");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body, R"({"plan_id":""})");
}

}  // namespace
}  // namespace orvan::testing
