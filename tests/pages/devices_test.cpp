// The devices page against the local service: its markup from the view's
// `devices`, the registration body, and the three row buttons going through
// one operation whose success text names the operation code.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pages/app_fixture.hpp"

namespace orvan::testing {
namespace {

using namespace std::chrono_literals;

// Used as the path for both the list load and the registration POST, and as the base of each row
// action's path.
constexpr std::string_view kList = "/api/devices";

class DevicesTest : public AppTest {
protected:
    // With `settle` false a test can inspect the page while its load is still unanswered.
    void open(bool settle = true) { open_page("设备 / 本体", settle); }
};

// The form's platform field opens with "windows" as both its value and its placeholder. The list
// card is left open so each test appends its own body and closing tag.
const std::string kForm =
    "<h1 class=\"h2\">设备 / 本体仲裁</h1>"
    "<div class=\"card\"><h3 class=\"card-title\">登记本机</h3>"
    "<label>名称</label><input class=\"input\" value=\"\" placeholder=\"\">"
    "<label>平台</label><input class=\"input\" value=\"windows\" placeholder=\"windows\">"
    "<button class=\"btn primary\">登记</button></div>"
    "<div class=\"card\"><h3 class=\"card-title\">设备</h3>";

// Every row gets these same three buttons, whatever the device's role or removed flag.
const std::string kButtons =
    "<td><button class=\"btn\">心跳</button><button class=\"btn\">设为主</button>"
    "<button class=\"btn danger\">移除</button></td>";

// The primary device is not marked and a removed one is listed like any other.
TEST_F(DevicesTest, PageShowsTheFormThenOneRowPerDevice) {
    // The held answer lets the test look at the page after the load has reached the service but
    // before it is answered.
    auto held = service.hold(
        "GET", std::string(kList),
        Answer::data(R"({"primary":"d1","devices":[)"
                     R"({"id":"d1","name":"PC","platform":"linux","role":"primary","role_label":"主设备","online":true},)"
                     R"({"id":"d2","name":"Old","role_label":"从","removed":true},{}]})"));
    open(false);
    ASSERT_TRUE(held->wait_arrived(1, 5s));
    app->drain();
    // Until the answer arrives, the list card holds only the loading text.
    EXPECT_EQ(page_html(), kForm + "<div class=\"muted\">加载中…</div></div>");

    held->release();
    ASSERT_TRUE(app->settle());
    // Rows show "role_label", not "role". A true "online" shows 是, and false or missing shows 否.
    // Missing texts show as empty cells, so the empty object still gives a full row.
    EXPECT_EQ(page_html(), kForm +
                               "<table><thead><tr><th>名称</th><th>角色</th><th>在线</th><th>操作</th></tr></thead>"
                               "<tbody>"
                               "<tr><td>PC</td><td>主设备</td><td>是</td>" + kButtons + "</tr>"
                               "<tr><td>Old</td><td>从</td><td>否</td>" + kButtons + "</tr>"
                               "<tr><td></td><td></td><td>否</td>" + kButtons + "</tr>"
                               "</tbody></table></div>");
    EXPECT_EQ(requests_to("GET", kList).at(0).header("Authorization"), "Bearer tok");
}

// A view with no "devices" key still gives a table, with an empty body.
TEST_F(DevicesTest, ViewWithoutDevicesShowsTheHeaderRowOnly) {
    service.on("GET", std::string(kList), Answer::data(R"({"primary":null})"));
    open();
    EXPECT_EQ(app->outer_html(*app->find(query().tag("table"))),
              "<table><thead><tr><th>名称</th><th>角色</th><th>在线</th><th>操作</th></tr></thead>"
              "<tbody></tbody></table>");
}

// Both texts go as typed, "windows" until changed; the answer must read as a
// device, though nothing of it is shown.
TEST_F(DevicesTest, RegistrationSendsNameAndPlatformAndReloadsOnSuccess) {
    service.on("GET", std::string(kList), Answer::data("{}"));
    open();

    // Each step lists the fields to retype, the answer, the expected body, the two boxes, and the
    // count of list loads after the click.
    struct Step {
        std::vector<std::pair<std::string_view, std::string_view>> typed;
        Answer answer;
        std::string body;
        std::optional<std::string> error;
        std::optional<std::string> ok;
        std::size_t loads;
    };
    // Step 0 types nothing and sends an empty name with "windows". Step 1 empties the platform,
    // and "null" fails to parse as a device, so there is no reload. Step 2 keeps step 1's texts,
    // and the envelope fails. Step 3 changes only the platform and succeeds, which makes the third
    // load.
    const Step steps[] = {
        {{}, Answer::data("{}"), R"({"name":"","platform":"windows"})", std::nullopt, "已登记设备", 2},
        {{{"名称", " 我的 PC "}, {"平台", ""}},
         Answer::data("null"),
         R"({"name":" 我的 PC ","platform":""})",
         "数据解析失败：invalid type: null, expected struct DeviceView", std::nullopt, 2},
        {{}, Answer::envelope(9, "limit"), R"({"name":" 我的 PC ","platform":""})", "[9] limit", std::nullopt, 2},
        {{{"平台", "linux"}}, Answer::data(R"({"id":"d7"})"), R"({"name":" 我的 PC ","platform":"linux"})",
         std::nullopt, "已登记设备", 3},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        for (const auto& [label, text] : step.typed) type_into(label, text);
        service.on("POST", std::string(kList), step.answer);
        click("登记");
        const auto posts = sent();
        // Each click adds exactly one request to those `sent()` returns, so the newest one is at
        // index i.
        ASSERT_EQ(posts.size(), i + 1);
        EXPECT_EQ(posts[i].target, kList);
        EXPECT_EQ(posts[i].body, step.body) << i;
        EXPECT_EQ(posts[i].header("Authorization"), "Bearer tok");
        EXPECT_EQ(box("error"), step.error) << i;
        EXPECT_EQ(box("okmsg"), step.ok) << i;
        EXPECT_EQ(loads_of(kList), step.loads) << i;
    }
    // The fields end up holding the last texts typed, since neither a failure nor a success clears
    // them.
    EXPECT_EQ(value_of("名称"), " 我的 PC ");
    EXPECT_EQ(value_of("平台"), "linux");
}

// Each row button posts "{}" to its code's path, the id as one encoded
// segment; whatever data comes back is dropped.
TEST_F(DevicesTest, RowButtonsPostTheirCodeAndNameItInTheSuccessText) {
    // The id goes as one segment: "/", the space, "?", "#" and "%" are each percent-encoded.
    const std::string segment = "/api/devices/d%2F1%20%3F%23%25";
    service.on("GET", std::string(kList), Answer::data(R"({"devices":[{"id":"d/1 ?#%","name":"A"}]})"));
    open();

    struct Step {
        std::string button;
        Answer answer;
        std::string target;
        std::optional<std::string> error;
        std::optional<std::string> ok;
        std::size_t loads;
    };
    // The success text names the code from the path, not the button label. An envelope with code 0
    // and any data count as success, and the three successes reload to 2, 3 and 4 loads. An HTTP
    // 404 shows its status line and body. Neither failure reloads, so the count stays at 4.
    const Step steps[] = {
        {"心跳", Answer::data("null"), segment + "/heartbeat", std::nullopt, "heartbeat d/1 ?#% 成功", 2},
        {"设为主", Answer::envelope(0, "ok"), segment + "/promote", std::nullopt, "promote d/1 ?#% 成功", 3},
        {"移除", Answer::data(R"("x")"), segment + "/remove", std::nullopt, "remove d/1 ?#% 成功", 4},
        {"移除", Answer::text(404, "gone"), segment + "/remove", "HTTP 404 Not Found：gone", std::nullopt, 4},
        {"心跳", Answer::envelope(2, "offline"), segment + "/heartbeat", "[2] offline", std::nullopt, 4},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        service.on("POST", step.target, step.answer);
        click(step.button);
        const auto posts = sent();
        ASSERT_EQ(posts.size(), i + 1);
        EXPECT_EQ(posts[i].method, "POST");
        EXPECT_EQ(posts[i].target, step.target) << i;
        // Every row action sends an empty object, whichever button was clicked.
        EXPECT_EQ(posts[i].body, "{}") << i;
        EXPECT_EQ(box("error"), step.error) << i;
        EXPECT_EQ(box("okmsg"), step.ok) << i;
        EXPECT_EQ(loads_of(kList), step.loads) << i;
    }
}

}  // namespace
}  // namespace orvan::testing
