// The settings page against the local service: the current settings as tiles
// in the first card, the form in the second, and a save that sends the key
// and the value as typed, both as JSON strings, leaving the tiles as loaded.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "pages/app_fixture.hpp"

namespace orvan::testing {
namespace {

using namespace std::chrono_literals;

// Adds its own input helpers on top of AppTest, which expect the settings form's exact pair of
// inputs rather than any count, plus a look at the tiles alone.
class SettingsTest : public AppTest {
protected:
    // The form's inputs: 0 is "键", 1 is "值".
    void type_into(std::size_t input, std::string_view typed) {
        const auto inputs = app->find_all(query().tag("input"));
        // A page with any other number of inputs stops here; a fatal assertion inside a helper
        // returns only from the helper, so the test goes on and fails at its next check.
        ASSERT_EQ(inputs.size(), 2u);
        app->type(inputs[input], typed);
    }
    std::string input_value(std::size_t input) const {
        const auto inputs = app->find_all(query().tag("input"));
        // An index past the inputs gives "<no input>" and a missing value property gives "<no
        // value>", so a bad page shows up as a readable mismatch instead of an out-of-range
        // access.
        return input < inputs.size() ? app->property(inputs[input], "value").value_or("<no value>") : "<no input>";
    }
    std::string tiles_html() const {
        const auto grid = app->find(query().cls("grid"));
        // Only the first element with class grid is taken; when the load failed there is none, and
        // "<no tiles>" makes the mismatch plain.
        return grid ? app->outer_html(*grid) : "<no tiles>";
    }
};

std::string form_card(const std::string& key_value) {
    // The key input starts with its placeholder's text as its value, the value input empty; tests
    // that clear the key pass "" to match the rendered value attribute.
    return card_html("修改设置", "<label>键</label><input class=\"input\" value=\"" + key_value +
                                     "\" placeholder=\"rate_limit_per_min\">"
                                     "<label>值</label><input class=\"input\" value=\"\" placeholder=\"\">"
                                     "<button class=\"btn primary\">保存</button>");
}

std::string settings_page(const std::string& current_body, const std::string& boxes = "") {
    // Message boxes sit between the title and the first card, so a page without a message passes
    // the default empty string.
    return "<h1 class=\"h2\">设置</h1>" + boxes + card_html("当前设置", current_body) + form_card("rate_limit_per_min");
}

std::string tiles(const std::string& origin, const std::string& register_open, const std::string& rate,
                  const std::string& ttl, const std::string& keep, const std::string& serve_web) {
    // The six tiles in this fixed order; booleans arrive already as "是" or "否" and numbers as
    // decimal text.
    return "<div class=\"grid\">" + stat_html("公开源站", origin) + stat_html("开放注册", register_open) +
           stat_html("限流/分", rate) + stat_html("令牌时效(h)", ttl) + stat_html("保留备份", keep) +
           stat_html("可托管静态", serve_web) + "</div>";
}

// The count is the length of the answer's settable array, e.g. three names give "3 项".
std::string settable(const std::string& count) { return "<p class=\"muted\">可设置项：<b>" + count + " 项</b></p>"; }

// backup_verify_interval_ms and log_json have no tile, so changing them must not change the
// expected page.
const std::string kSettings =
    R"({"public_origin":"https://o.example","allow_register":true,"rate_limit_per_min":120,)"
    R"("token_ttl_hours":72,"backup_keep":7,"backup_verify_interval_ms":3600000,"serve_web":false,)"
    R"("log_json":true,"settable":["rate_limit_per_min","allow_register","backup_keep"]})";
// allow_register true shows "是", serve_web false "否", and the three settable names "3".
const std::string kSettingsShown = tiles("https://o.example", "是", "120", "72", "7", "否") + settable("3");

TEST_F(SettingsTest, PageShowsTheCurrentSettingsThenTheForm) {
    // Holding the answer keeps the load outstanding; waiting for its arrival before drain lets the
    // loading card be checked before the data replaces it.
    auto held = service.hold("GET", "/api/settings", Answer::data(kSettings));
    open_page("设置", false);
    ASSERT_TRUE(held->wait_arrived(1, 5s));
    app->drain();
    EXPECT_EQ(page_html(), settings_page(kLoadingHtml));

    held->release();
    ASSERT_TRUE(app->settle());
    EXPECT_EQ(page_html(), settings_page(kSettingsShown));
    const auto loads = requests_to("GET", "/api/settings");
    ASSERT_EQ(loads.size(), 1u);
    // Unlike the releases page, this load carries the token from sign-in.
    EXPECT_EQ(loads[0].header("Authorization"), "Bearer tok");
}

// Missing members show as "", "否" and "0"; a negative lifetime keeps its
// sign; a null or out-of-range answer fails inside the card only.
TEST_F(SettingsTest, LoadedAnswersAndFailuresInTheCurrentCard) {
    struct Case {
        const char* name;
        Answer answer;
        std::string current_body;
    };
    // "limits" uses the largest u32, the smallest i64 and the largest u64, each shown digit for
    // digit; 4294967296 is one past the u32 limit and fails the whole card instead of wrapping.
    const Case cases[] = {
        {"empty object", Answer::data("{}"), tiles("", "否", "0", "0", "0", "否") + settable("0")},
        {"limits", Answer::data(R"({"rate_limit_per_min":4294967295,"token_ttl_hours":-9223372036854775808,)"
                                R"("backup_keep":18446744073709551615,"serve_web":true,"settable":[]})"),
         tiles("", "否", "4294967295", "-9223372036854775808", "18446744073709551615", "是") + settable("0")},
        {"rate beyond 32 bits", Answer::data(R"({"rate_limit_per_min":4294967296})"),
         error_html("数据解析失败：invalid value: integer `4294967296`, expected u32")},
        {"null", Answer::data("null"), error_html("数据解析失败：invalid type: null, expected struct SettingsView")},
        {"service code", Answer::envelope(401, "unauthorized"), error_html("[401] unauthorized")},
    };
    // Each case reopens the page after replacing the GET route, so every load sees only that
    // case's answer.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("GET", "/api/settings", c.answer);
        open_page("设置");
        EXPECT_EQ(page_html(), settings_page(c.current_body));
    }
}

// Whatever is typed goes as a JSON string, untrimmed and unchecked against
// `settable`; the service's data is ignored; the tiles keep the loaded
// values and nothing loads again.
TEST_F(SettingsTest, SaveSendsKeyAndValueAsJsonStringsAsTyped) {
    service.on("GET", "/api/settings", Answer::data(kSettings));
    open_page("设置");

    struct Step {
        const char* name;
        std::string key;
        std::string value;
        Answer answer;
        std::string body;
    };
    // None of the save answers, not even an object or an envelope with code 0, changes the tiles
    // or the message.
    const Step steps[] = {
        {"digits", "rate_limit_per_min", "120", Answer::data("null"),
         R"({"key":"rate_limit_per_min","value":"120"})"},
        {"a word", "allow_register", "true", Answer::data(R"({"allow_register":true})"),
         R"({"key":"allow_register","value":"true"})"},
        {"empty value", "backup_keep", "", Answer::data("42"), R"({"key":"backup_keep","value":""})"},
        {"blanks, quote and backslash", " not_settable ", " a\"b\\ ", Answer::envelope(0, "ok"),
         R"({"key":" not_settable ","value":" a\"b\\ "})"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Cleared per step so the counts below see only this step's requests, including the check
        // that no GET follows the save.
        service.clear_requests();
        service.on("POST", "/api/settings", step.answer);
        type_into(0, step.key);
        type_into(1, step.value);
        click("保存");
        EXPECT_EQ(box("error"), std::nullopt);
        EXPECT_EQ(box("okmsg"), "已保存设置");
        // After the save the inputs still hold exactly what was typed, so the next step types over
        // its own texts.
        EXPECT_EQ(input_value(0), step.key);
        EXPECT_EQ(input_value(1), step.value);
        // The tiles stay as first loaded even when the save answer carries other values.
        EXPECT_EQ(tiles_html(), tiles("https://o.example", "是", "120", "72", "7", "否"));
        const auto posts = requests_to("POST", "/api/settings");
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].body, step.body);
        EXPECT_EQ(posts[0].header("Authorization"), "Bearer tok");
        EXPECT_EQ(posts[0].header("Content-Type"), "application/json");
        EXPECT_TRUE(requests_to("GET", "/api/settings").empty());
    }
}

// A failure after a success swaps the boxes, and a success after it swaps
// them back; the inputs keep their texts throughout.
TEST_F(SettingsTest, FailedAndSuccessfulSavesSwapTheBoxes) {
    service.on("GET", "/api/settings", Answer::data(kSettings));
    open_page("设置");
    // Only the value is typed; the key keeps its initial text through all four saves.
    type_into(1, "60");

    struct Step {
        const char* name;
        Answer answer;
        std::optional<std::string> error;
        std::optional<std::string> ok;
    };
    // Steps run in order, so each checks that the previous step's box is gone: ok, then error, a
    // different error, then ok.
    const Step steps[] = {
        {"saved", Answer::data("null"), std::nullopt, "已保存设置"},
        {"refused", Answer::envelope(400, "unknown key"), "[400] unknown key", std::nullopt},
        {"HTTP status", Answer::text(503, "busy"), "HTTP 503 Service Unavailable：busy", std::nullopt},
        {"saved again", Answer::data("{}"), std::nullopt, "已保存设置"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        service.on("POST", "/api/settings", step.answer);
        click("保存");
        EXPECT_EQ(box("error"), step.error);
        EXPECT_EQ(box("okmsg"), step.ok);
        EXPECT_EQ(input_value(0), "rate_limit_per_min");
        EXPECT_EQ(input_value(1), "60");
    }
    // One POST per click, the failed ones included; nothing is skipped or retried.
    EXPECT_EQ(requests_to("POST", "/api/settings").size(), 4u);
}

// Cleared, the key shows its placeholder and the empty key is sent; a failed
// load leaves the form usable, its boxes between the title and the cards.
TEST_F(SettingsTest, ClearedKeyIsSentEmptyEvenWhenTheLoadFailed) {
    // The load fails while the save succeeds, showing that a save does not depend on a loaded
    // page.
    service.on("GET", "/api/settings", Answer::data("null"));
    service.on("POST", "/api/settings", Answer::data("null"));
    open_page("设置");
    type_into(0, "");
    click("保存");
    // The success box stands between the title and the failed current card, and the cleared key
    // renders with an empty value.
    EXPECT_EQ(page_html(), "<h1 class=\"h2\">设置</h1><div class=\"okmsg\">✓ 已保存设置</div>" +
                               card_html("当前设置", error_html("数据解析失败：invalid type: null, "
                                                                "expected struct SettingsView")) +
                               form_card(""));
    const auto posts = requests_to("POST", "/api/settings");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body, R"({"key":"","value":""})");
}

// Opened again, the page starts over: the key's initial text, no messages,
// and a new load.
TEST_F(SettingsTest, OpeningThePageAgainStartsWithTheInitialTexts) {
    service.on("GET", "/api/settings", Answer::data(kSettings));
    service.on("POST", "/api/settings", Answer::data("null"));
    open_page("设置");
    type_into(0, "backup_keep");
    type_into(1, "3");
    click("保存");
    // Going to another page and back must rebuild the settings page rather than keep its typed
    // texts.
    ASSERT_TRUE(app->click(query().tag("a").cls("nav-link").text("仪表盘")));
    ASSERT_TRUE(app->click(query().tag("a").cls("nav-link").text("设置")));
    ASSERT_TRUE(app->settle());
    EXPECT_EQ(page_html(), settings_page(kSettingsShown));
    EXPECT_EQ(input_value(0), "rate_limit_per_min");
    EXPECT_EQ(input_value(1), "");
    // One load for each time the page was opened.
    EXPECT_EQ(requests_to("GET", "/api/settings").size(), 2u);
}

}  // namespace
}  // namespace orvan::testing
