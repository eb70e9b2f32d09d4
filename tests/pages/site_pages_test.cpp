// The site page editor against the local service: its markup, the save that
// updates and, when the update fails for any reason, creates instead, the
// check box, and the row's delete.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "pages/app_fixture.hpp"

namespace orvan::testing {
namespace {

using namespace std::chrono_literals;

// The collection path serves the list load (GET) and the create (POST). The update and the delete
// add the encoded slug as one more segment. The update's target starts with two slashes, so every
// PUT route here is registered with that exact target.
constexpr const char* kList = "/api/site/pages";
// A well-formed page answer for any update or create that must succeed; the form keeps what was
// typed rather than taking these values.
const std::string kHomeData = R"({"slug":"home","title":"Home","published":true})";

class SitePagesTest : public AppTest {
protected:
    // Every test starts with an empty list. A later on() for the same method and path replaces
    // this answer, and the second open in the empty-list test relies on that.
    void SetUp() override {
        AppTest::SetUp();
        service.on("GET", kList, Answer::data("[]"));
    }

    // The textarea has no label of its own, so it is found by tag; a failed type stops the test.
    void type_content(std::string_view typed) { ASSERT_TRUE(app->type(query().tag("textarea"), typed)); }
    void set_published(bool on) { app->set_checked(*checkbox(), on); }
    // Empty when no check box is rendered; callers dereference it, so it is only used once the
    // page is open.
    std::optional<orvan::reactive::NodeId> checkbox() const {
        return app->find(query().tag("input").attr("type", "checkbox"));
    }

    // Opening the page loads once, so 2 means one reload after a save or delete.
    std::size_t loads() const { return requests_to("GET", kList).size(); }
    // The save's requests, update and create, in the order sent.
    std::vector<RecordedRequest> saves() const {
        // Filters by method alone, so PUTs and POSTs to any path count, in the order the service
        // recorded them.
        std::vector<RecordedRequest> found;
        for (const auto& request : service.requests()) {
            if (request.method == "PUT" || request.method == "POST") found.push_back(request);
        }
        return found;
    }
};

// The editor card as rendered before anything is typed; it heads the page in every state of the
// list card.
const std::string kFormCard =
    "<div class=\"card\"><h3 class=\"card-title\">编辑页面</h3>"
    "<label>Slug</label><input class=\"input\" value=\"\" placeholder=\"\">"
    "<label>标题</label><input class=\"input\" value=\"\" placeholder=\"\">"
    "<textarea class=\"input\" rows=\"6\" value=\"\"></textarea>"
    "<label class=\"row\" style=\"gap:6px\"><input type=\"checkbox\"><span>发布</span></label>"
    "<button class=\"btn primary\">保存</button></div>";
const std::string kHeaderRow = "<thead><tr><th>Slug</th><th>标题</th><th>发布</th><th>操作</th></tr></thead>";

TEST_F(SitePagesTest, ShowsTheEditorAndThePagesInTheServicesOrder) {
    // A held answer waits until release(), so the loading text can be observed in between.
    auto held = service.hold(
        "GET", kList,
        Answer::data(R"([{"slug":"home","title":"Home","content":"<p>x</p>","seo_title":"S","published":true,)"
                     R"("order":3,"updated_at":9},)"
                     R"({"slug":"about","title":"关于"}])"));
    // Written before the app mounts, so the first request already carries "Bearer tok".
    home.write_token_file("tok");
    mount_app();
    ASSERT_TRUE(app->click(query().tag("a").cls("nav-link").text("页面")));
    // wait_arrived only proves the GET reached the service; drain then lets the page render its
    // loading state without an answer.
    ASSERT_TRUE(held->wait_arrived(1, 5s));
    app->drain();
    const std::string head = "<h1 class=\"h2\">官网：页面</h1>" + kFormCard +
                             "<div class=\"card\"><h3 class=\"card-title\">页面列表</h3>";
    EXPECT_EQ(page_html(), head + "<div class=\"muted\">加载中…</div></div>");

    held->release();
    ASSERT_TRUE(app->settle());
    // Only slug, title and published are shown; the other members never are.
    EXPECT_EQ(page_html(), head + "<table>" + kHeaderRow +
                                 "<tbody>"
                                 "<tr><td>home</td><td>Home</td><td>是</td>"
                                 "<td><button class=\"btn danger\">删除</button></td></tr>"
                                 "<tr><td>about</td><td>关于</td><td>否</td>"
                                 "<td><button class=\"btn danger\">删除</button></td></tr>"
                                 "</tbody></table></div>");
    // Exactly one load: navigating shows the page once and nothing reloads.
    const auto gets = requests_to("GET", kList);
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(gets[0].header("Authorization"), "Bearer tok");
}

TEST_F(SitePagesTest, EmptyListShowsTheHeaderRowAndAFailedLoadItsText) {
    open_page("页面");
    // The default empty array still renders the header row, with an empty body.
    EXPECT_EQ(app->outer_html(*app->find(query().tag("table"))), "<table>" + kHeaderRow + "<tbody></tbody></table>");

    // A row without a title makes the whole list fail to parse. The message shows inside the list
    // card, which is index 1 after the editor card, and in the page's error box.
    service.on("GET", kList, Answer::data(R"([{"slug":"home"}])"));
    open_page("页面");
    EXPECT_EQ(app->outer_html(app->find_all(query().cls("card")).at(1)),
              "<div class=\"card\"><h3 class=\"card-title\">页面列表</h3>"
              "<div class=\"error\">⚠ 数据解析失败：missing field `title`</div></div>");
    EXPECT_EQ(box("error"), "数据解析失败：missing field `title`");
}

// A successful update is the save: the page's own PUT with exactly six
// members, no create after it, and the list loads again.
TEST_F(SitePagesTest, SaveUpdatesThePageOfTheSlugAsTyped) {
    service.on("PUT", "//api/site/pages/home", Answer::data(kHomeData));
    open_page("页面");
    type_into("Slug", "home");
    // Leading and trailing spaces, a newline and quotes check that nothing is trimmed and that the
    // body below escapes them.
    type_into("标题", " 首页 ");
    type_content("第一行\n  \"二\" ");
    click("保存");

    EXPECT_EQ(box("okmsg"), "已保存页面");
    EXPECT_EQ(box("error"), std::nullopt);
    // One load on opening plus one reload after the successful save.
    EXPECT_EQ(loads(), 2u);
    const auto sent = saves();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "PUT");
    EXPECT_EQ(sent[0].target, "//api/site/pages/home");
    // published is false because the box was never touched; order and updated_at are always 0.
    EXPECT_EQ(sent[0].body, R"({"slug":"home","title":" 首页 ","content":"第一行\n  \"二\" ",)"
                            R"("published":false,"order":0,"updated_at":0})");
    // header_values is used rather than header, so a duplicated Authorization header would fail.
    EXPECT_EQ(sent[0].header_values("Authorization"), std::vector<std::string>{"Bearer tok"});
    // The update asks for any type, while the create sends Accept application/json, as the next
    // test checks.
    EXPECT_EQ(sent[0].header("Accept"), "*/*");
    // The inputs keep what was typed.
    EXPECT_EQ(value_of("Slug"), "home");
    EXPECT_EQ(value_of("标题"), " 首页 ");
    EXPECT_EQ(app->property(*app->find(query().tag("textarea")), "value"), "第一行\n  \"二\" ");
}

// Whatever makes the update fail, its text is never shown: the create
// follows with the same body, and its outcome is the save's. An update
// judged a success by its envelope is one, whatever its status.
TEST_F(SitePagesTest, SaveCreatesWhenTheUpdateFailsAndEndsWithTheCreatesOutcome) {
    const std::string body =
        R"({"slug":"home","title":"Home","content":"","published":false,"order":0,"updated_at":0})";
    // Each case pairs an update answer with an optional create answer and the texts the two boxes
    // must end with.
    struct Case {
        const char* name;
        std::optional<Answer> update;  // none: no route, the service's own 404 envelope
        std::optional<Answer> create;  // none: no create is expected
        std::optional<std::string> error;
        std::optional<std::string> ok;
    };
    // In the first case, code 0 with data counts as success despite status 404, so no create
    // follows. Code 0 with null or absent data, a nonzero code, or no route all fail the update
    // without showing its text.
    const Case cases[] = {
        {"404 with a good envelope", Answer::envelope(0, "ok", kHomeData, 404), std::nullopt, std::nullopt,
         "已保存页面"},
        {"data null", Answer::envelope(0, "ok", "null"), Answer::data(kHomeData), std::nullopt, "已保存页面"},
        {"data absent", Answer::envelope(0, "ok"), Answer::data(kHomeData), std::nullopt, "已保存页面"},
        {"refused by code", Answer::envelope(5, "no such page", std::nullopt, 500), Answer::data(kHomeData),
         std::nullopt, "已保存页面"},
        {"not routed", std::nullopt, Answer::data(kHomeData), std::nullopt, "已保存页面"},
        {"no envelope, create refused", Answer::text(502, "bad gateway"), Answer::envelope(7, "slug taken"),
         "[7] slug taken", std::nullopt},
        {"create without data", Answer::envelope(0, "ok", "null"), Answer::envelope(0, "ok"),
         "数据解析失败：invalid type: null, expected struct SitePage", std::nullopt},
        {"create not a page", Answer::envelope(0, "ok", "null"), Answer::data(R"({"slug":"home"})"),
         "数据解析失败：missing field `title`", std::nullopt},
        {"create answered 500", Answer::envelope(0, "ok", "null"), Answer::text(500, "down"),
         "HTTP 500 Internal Server Error：down", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Routes from the previous case would otherwise linger, so they are cleared and the list
        // route is added back.
        service.clear_routes();
        service.on("GET", kList, Answer::data("[]"));
        if (c.update) service.on("PUT", "//api/site/pages/home", *c.update);
        if (c.create) service.on("POST", kList, *c.create);
        open_page("页面");
        type_into("Slug", "home");
        type_into("标题", "Home");
        // Clearing after the page has loaded makes loads() count only the reload after a
        // successful save: 1 when ok is set, 0 otherwise.
        service.clear_requests();
        click("保存");

        EXPECT_EQ(box("error"), c.error);
        EXPECT_EQ(box("okmsg"), c.ok);
        EXPECT_EQ(loads(), c.ok ? 1u : 0u);
        const auto sent = saves();
        // Two requests when a create answer is given, otherwise the PUT alone.
        ASSERT_EQ(sent.size(), c.create ? 2u : 1u);
        EXPECT_EQ(sent[0].method, "PUT");
        EXPECT_EQ(sent[0].body, body);
        if (c.create) {
            EXPECT_EQ(sent[1].method, "POST");
            EXPECT_EQ(sent[1].target, kList);
            EXPECT_EQ(sent[1].body, body);
            EXPECT_EQ(sent[1].header("Authorization"), "Bearer tok");
            EXPECT_EQ(sent[1].header("Accept"), "application/json");
        }
    }
}

// The box starts clear; "false" clears the flag and any other text sets it.
TEST_F(SitePagesTest, CheckBoxFillsPublishedInTheBody) {
    service.on("PUT", "//api/site/pages/p", Answer::data(kHomeData));
    open_page("页面");
    type_into("Slug", "p");
    // property reads the live state, while attribute below reads the markup: checked is present as
    // "" when set and absent when clear.
    EXPECT_EQ(app->property(*checkbox(), "checked"), "false");

    set_published(true);
    EXPECT_EQ(app->attribute(*checkbox(), "checked"), "");
    click("保存");
    set_published(false);
    EXPECT_EQ(app->attribute(*checkbox(), "checked"), std::nullopt);
    click("保存");
    // Typing "on" into the box sets it just as set_checked(true) does, so the third body carries
    // true.
    app->type(*checkbox(), "on");
    EXPECT_EQ(app->attribute(*checkbox(), "checked"), "");
    click("保存");

    const auto sent = saves();
    ASSERT_EQ(sent.size(), 3u);
    const std::string tail[] = {R"("published":true,"order":0,"updated_at":0})",
                                R"("published":false,"order":0,"updated_at":0})",
                                R"("published":true,"order":0,"updated_at":0})"};
    // The three bodies differ only in published: true, false, true.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sent[i].body, R"({"slug":"p","title":"","content":"",)" + tail[i]) << i;
    }
}

// An empty slug would put the collection itself: the update sends nothing
// and fails, so the save goes on to the create, with the empty texts.
TEST_F(SitePagesTest, EmptySlugSkipsTheUpdateAndCreates) {
    // The create answer has an empty slug and title, which still parse as a page.
    service.on("POST", kList, Answer::data(R"({"slug":"","title":""})"));
    open_page("页面");
    click("保存");
    EXPECT_EQ(box("okmsg"), "已保存页面");
    const auto sent = saves();
    // The single request is the POST; the update sent nothing.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].body, R"({"slug":"","title":"","content":"","published":false,"order":0,"updated_at":0})");
}

// A slug of any characters addresses that very page in the update and the
// delete alike, one encoded segment; the body and the texts carry it as is.
TEST_F(SitePagesTest, SlugWithReservedCharactersIsOneSegment) {
    const std::string slug = "a/b?c#d%e f";
    // Standard percent-encoding of each reserved character: "/" to %2F, "?" to %3F, "#" to %23,
    // "%" to %25 and space to %20.
    const std::string encoded = "a%2Fb%3Fc%23d%25e%20f";
    // The list holds a row with this slug, so a delete button exists for it.
    service.on("GET", kList, Answer::data(R"([{"slug":"a/b?c#d%e f","title":"T"}])"));
    service.on("PUT", "//api/site/pages/" + encoded, Answer::data(kHomeData));
    // The delete path has one leading slash, unlike the update.
    service.on("DELETE", "/api/site/pages/" + encoded, Answer::envelope(0, "ok"));
    open_page("页面");
    type_into("Slug", slug);
    click("保存");
    // The successful update reloads a list that still has its one row, so this clicks that row's
    // delete.
    click("删除");

    // The message shows the slug as listed, not encoded.
    EXPECT_EQ(box("okmsg"), "已删除 " + slug);
    const auto put = requests_to("PUT", "//api/site/pages/" + encoded);
    ASSERT_EQ(put.size(), 1u);
    EXPECT_EQ(put[0].body,
              R"({"slug":"a/b?c#d%e f","title":"","content":"","published":false,"order":0,"updated_at":0})");
    const auto deletes = requests_to("DELETE", "/api/site/pages/" + encoded);
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].body, "");
    EXPECT_EQ(deletes[0].header("Authorization"), "Bearer tok");
}

TEST_F(SitePagesTest, DeleteEndsTheFramesWay) {
    // The second row has an empty slug, which the last click exercises.
    service.on("GET", kList, Answer::data(R"([{"slug":"home","title":"Home"},{"slug":"","title":"无名"}])"));
    open_page("页面");
    // A typed slug that no delete may change, checked at the end.
    type_into("Slug", "kept");
    // Looked up afresh for each click, since every settle may re-render the rows.
    const auto buttons = [&] { return app->find_all(query().tag("button").text("删除")); };

    // Code 0 with null data is a successful delete, which then reloads the list.
    service.on("DELETE", "/api/site/pages/home", Answer::envelope(0, "ok", "null"));
    app->click(buttons().at(0));
    ASSERT_TRUE(app->settle());
    EXPECT_EQ(box("okmsg"), "已删除 home");
    EXPECT_EQ(box("error"), std::nullopt);
    EXPECT_EQ(loads(), 2u);

    // Code 404 with status 404 fails. The text shows the status line and the raw body, and the
    // list is not reloaded.
    service.on("DELETE", "/api/site/pages/home", Answer::envelope(404, "not found", std::nullopt, 404));
    app->click(buttons().at(0));
    ASSERT_TRUE(app->settle());
    EXPECT_EQ(box("error"), "HTTP 404 Not Found：{\"code\":404,\"message\":\"not found\"}");
    EXPECT_EQ(box("okmsg"), std::nullopt);
    EXPECT_EQ(loads(), 2u);

    // A row without a slug would delete the whole collection: nothing is sent.
    const std::size_t before = service.request_count();
    app->click(buttons().at(1));
    ASSERT_TRUE(app->settle());
    EXPECT_EQ(box("error"), "网络错误：builder error");
    EXPECT_EQ(service.request_count(), before);
    EXPECT_EQ(value_of("Slug"), "kept");
}

}  // namespace
}  // namespace orvan::testing
