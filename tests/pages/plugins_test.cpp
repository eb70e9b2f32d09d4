// The plugins page against the local service: its markup from plain JSON
// values, and the grant form and the three row buttons going through one
// operation whose success text names the operation code.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pages/app_fixture.hpp"

namespace orvan::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kList = "/api/plugins";

class PluginsTest : public AppTest {
protected:
    void open(bool settle = true) { open_page("插件 / 扩展", settle); }
};

const std::string kForm =
    "<h1 class=\"h2\">插件 / 扩展</h1>"
    "<div class=\"card\"><h3 class=\"card-title\">授权能力</h3>"
    "<label>插件ID</label><input class=\"input\" value=\"\" placeholder=\"\">"
    "<label>能力</label><input class=\"input\" value=\"\" placeholder=\"\">"
    "<button class=\"btn primary\">授权</button></div>"
    "<div class=\"card\"><h3 class=\"card-title\">列表</h3>";

const std::string kButtons =
    "<td><button class=\"btn\">启用</button><button class=\"btn\">停用</button>"
    "<button class=\"btn danger\">卸载</button></td>";

// Only a JSON string under "id" or "name" is shown; every element gets its row.
TEST_F(PluginsTest, PageShowsTheGrantFormThenOneRowPerListElement) {
    auto held = service.hold("GET", std::string(kList),
                             Answer::data(R"([{"id":"p1","name":"Alpha","enabled":true},{"id":7,"name":"Num"},)"
                                          R"("plain",{"name":{"x":1},"id":null}])"));
    open(false);
    ASSERT_TRUE(held->wait_arrived(1, 5s));
    app->drain();
    EXPECT_EQ(page_html(), kForm + "<div class=\"muted\">加载中…</div></div>");

    held->release();
    ASSERT_TRUE(app->settle());
    EXPECT_EQ(page_html(), kForm +
                               "<table><thead><tr><th>ID</th><th>名称</th><th>操作</th></tr></thead><tbody>"
                               "<tr><td>p1</td><td>Alpha</td>" + kButtons + "</tr>"
                               "<tr><td></td><td>Num</td>" + kButtons + "</tr>"
                               "<tr><td></td><td></td>" + kButtons + "</tr>"
                               "<tr><td></td><td></td>" + kButtons + "</tr>"
                               "</tbody></table></div>");
    EXPECT_EQ(requests_to("GET", kList).at(0).header("Authorization"), "Bearer tok");
}

// Each button's request, with the id as one encoded segment; the success
// text is the code, the id unencoded and "成功"; any data is accepted.
TEST_F(PluginsTest, GrantAndRowButtonsSendTheirOperationAndNameItsCode) {
    const std::string id = "a/b ?#%";
    const std::string segment = "/api/plugins/a%2Fb%20%3F%23%25";
    service.on("GET", std::string(kList), Answer::data(R"([{"id":"a/b ?#%","name":"A"}])"));
    open();
    type_into("插件ID", id);

    struct Step {
        std::string button;
        std::optional<std::string> capability;  // typed before the click
        Answer answer;
        std::string target;
        std::string body;
        std::optional<std::string> error;
        std::optional<std::string> ok;
        std::size_t loads;
    };
    const Step steps[] = {
        {"授权", std::nullopt, Answer::data("null"), segment + "/grant", R"({"capability":""})", std::nullopt,
         "grant a/b ?#% 成功", 2},
        {"启用", std::nullopt, Answer::data(R"({"enabled":true})"), segment + "/toggle", R"({"enabled":true})",
         std::nullopt, "toggle_on a/b ?#% 成功", 3},
        {"停用", std::nullopt, Answer::envelope(0, "ok"), segment + "/toggle", R"({"enabled":false})", std::nullopt,
         "toggle_off a/b ?#% 成功", 4},
        {"卸载", std::nullopt, Answer::data("[1,2]"), segment + "/unload", "{}", std::nullopt, "unload a/b ?#% 成功",
         5},
        {"授权", "fs.read", Answer::envelope(403, "denied"), segment + "/grant", R"({"capability":"fs.read"})",
         "[403] denied", std::nullopt, 5},
        {"卸载", std::nullopt, Answer::text(404, "gone"), segment + "/unload", "{}", "HTTP 404 Not Found：gone",
         std::nullopt, 5},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        if (step.capability) type_into("能力", *step.capability);
        service.on("POST", step.target, step.answer);
        click(step.button);
        const auto posts = sent();
        ASSERT_EQ(posts.size(), i + 1);
        EXPECT_EQ(posts[i].method, "POST");
        EXPECT_EQ(posts[i].target, step.target) << i;
        EXPECT_EQ(posts[i].body, step.body) << i;
        EXPECT_EQ(posts[i].header("Authorization"), "Bearer tok");
        EXPECT_EQ(box("error"), step.error) << i;
        EXPECT_EQ(box("okmsg"), step.ok) << i;
        EXPECT_EQ(loads_of(kList), step.loads) << i;
    }
    EXPECT_EQ(value_of("插件ID"), id);
    EXPECT_EQ(value_of("能力"), "fs.read");
}

// A row without a string id, and a grant with nothing typed, act on the empty
// id, whose path is still one of a plugin's own.
TEST_F(PluginsTest, TheEmptyIdIsSentAsTheEmptySegment) {
    service.on("GET", std::string(kList), Answer::data(R"([{"id":5,"name":"N"}])"));
    service.on("POST", "/api/plugins//toggle", Answer::data("true"));
    service.on("POST", "/api/plugins//grant", Answer::data("true"));
    open();

    click("启用");
    EXPECT_EQ(box("okmsg"), "toggle_on  成功");
    click("授权");
    EXPECT_EQ(box("okmsg"), "grant  成功");
    const auto posts = sent();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].target, "/api/plugins//toggle");
    EXPECT_EQ(posts[1].target, "/api/plugins//grant");
    EXPECT_EQ(posts[1].body, R"({"capability":""})");
}

}  // namespace
}  // namespace orvan::testing
