// The site post editor against the local service: its markup, the publish
// with its fixed members and the check box, and the row's delete.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pages/app_fixture.hpp"

namespace orvan::testing {
namespace {

// The list load (GET) and the publish (POST) both use this path; the delete adds the encoded slug.
constexpr const char* kList = "/api/site/posts";
// A well-formed post as the default publish answer, so every publish succeeds unless a test routes
// another answer.
const std::string kPostData = R"({"slug":"p1","title":"T","summary":"s","content":"c","tags":["x"],"published":true})";

class SitePostsTest : public AppTest {
protected:
    // Each test starts with an empty list and a publish that succeeds.
    void SetUp() override {
        AppTest::SetUp();
        service.on("GET", kList, Answer::data("[]"));
        service.on("POST", kList, Answer::data(kPostData));
    }

    std::optional<orvan::reactive::NodeId> checkbox() const {
        return app->find(query().tag("input").attr("type", "checkbox"));
    }
    // The "发布" button, not the check box's text beside it.
    void publish() { click("发布"); }
    std::size_t loads() const { return requests_to("GET", kList).size(); }
    // Every POST to the list, in the order sent.
    std::vector<RecordedRequest> publishes() const { return requests_to("POST", kList); }
};

TEST_F(SitePostsTest, ShowsTheComposerAndThePostsInTheServicesOrder) {
    // The second post comes in array form, its members by position. The rows keep the answer's
    // order.
    service.on("GET", kList,
               Answer::data(R"([{"slug":"p1","title":"T","summary":"s","content":"c","tags":["x"],"published":true,)"
                            R"("at_ms":5},)"
                            R"(["p2","第二篇","","",[],false,0]])"));
    open_page("文章");
    EXPECT_EQ(page_html(),
              "<h1 class=\"h2\">官网：文章</h1>"
              "<div class=\"card\"><h3 class=\"card-title\">撰写文章</h3>"
              "<label>Slug</label><input class=\"input\" value=\"\" placeholder=\"\">"
              "<label>标题</label><input class=\"input\" value=\"\" placeholder=\"\">"
              "<textarea class=\"input\" rows=\"6\" value=\"\"></textarea>"
              "<label class=\"row\" style=\"gap:6px\"><input type=\"checkbox\"><span>发布</span></label>"
              "<button class=\"btn primary\">发布</button></div>"
              "<div class=\"card\"><h3 class=\"card-title\">文章列表</h3><table>"
              "<thead><tr><th>Slug</th><th>标题</th><th>发布</th><th>操作</th></tr></thead><tbody>"
              "<tr><td>p1</td><td>T</td><td>是</td><td><button class=\"btn danger\">删除</button></td></tr>"
              "<tr><td>p2</td><td>第二篇</td><td>否</td><td><button class=\"btn danger\">删除</button></td></tr>"
              "</tbody></table></div>");
    EXPECT_EQ(requests_to("GET", kList).at(0).header("Authorization"), "Bearer tok");
}

// Summary, tags and time are always the fixed values; the flag follows the
// box: "false" clears it, any other text sets it. The inputs stay as typed,
// so a second publish sends the same post again.
TEST_F(SitePostsTest, PublishSendsTheTypedPostWithItsFixedMembers) {
    open_page("文章");
    type_into("Slug", "p1");
    type_into("标题", " T ");
    ASSERT_TRUE(app->type(query().tag("textarea"), "正文\n"));
    // The box starts clear, so the first body carries false.
    EXPECT_EQ(app->property(*checkbox(), "checked"), "false");

    publish();
    EXPECT_EQ(box("okmsg"), "已发布文章");
    EXPECT_EQ(box("error"), std::nullopt);
    // Opening loads once and the successful publish reloads once.
    EXPECT_EQ(loads(), 2u);
    app->set_checked(*checkbox(), true);
    publish();
    app->set_checked(*checkbox(), false);
    publish();
    // Typing "on" into the box sets it, so the fourth body carries true.
    app->type(*checkbox(), "on");
    publish();

    const auto sent = publishes();
    ASSERT_EQ(sent.size(), 4u);
    const bool flags[] = {false, true, false, true};
    for (std::size_t i = 0; i < 4; ++i) {
        // summary, tags and at_ms are always "", [] and 0; the title keeps its spaces and the
        // content its newline.
        EXPECT_EQ(sent[i].body, std::string(R"({"slug":"p1","title":" T ","summary":"","content":"正文\n","tags":[],)") +
                                    R"("published":)" + (flags[i] ? "true" : "false") + R"(,"at_ms":0})")
            << i;
        EXPECT_EQ(sent[i].header("Authorization"), "Bearer tok");
        EXPECT_EQ(sent[i].header("Content-Type"), "application/json");
    }
    // One load on opening plus one reload after each of the four publishes.
    EXPECT_EQ(loads(), 5u);
    EXPECT_EQ(value_of("Slug"), "p1");
    EXPECT_EQ(value_of("标题"), " T ");
}

TEST_F(SitePostsTest, PublishFailuresShowTheirTextAndLeaveTheList) {
    open_page("文章");
    // Each case replaces the publish answer, and none of them is a valid post.
    const struct {
        Answer answer;
        std::string error;
    } cases[] = {
        {Answer::envelope(0, "ok"), "数据解析失败：invalid type: null, expected struct SitePost"},
        {Answer::data(R"({"slug":"p1"})"), "数据解析失败：missing field `title`"},
        {Answer::envelope(9, "slug taken"), "[9] slug taken"},
    };
    for (const auto& c : cases) {
        service.on("POST", kList, c.answer);
        publish();
        EXPECT_EQ(box("error"), c.error);
        EXPECT_EQ(box("okmsg"), std::nullopt);
    }
    // No failed publish reloads, so only the opening load is counted.
    EXPECT_EQ(loads(), 1u);
    // Empty slug and title are still sent.
    EXPECT_EQ(publishes().at(0).body,
              R"({"slug":"","title":"","summary":"","content":"","tags":[],"published":false,"at_ms":0})");
}

// The slug goes into the path as one encoded segment and into the text as
// listed; a row without a slug would delete the collection and sends nothing.
TEST_F(SitePostsTest, DeleteAddressesThePostOfThatVerySlug) {
    // Percent-encoding of "a/b?c#d%e f" as a single segment.
    const std::string encoded = "a%2Fb%3Fc%23d%25e%20f";
    service.on("GET", kList, Answer::data(R"([{"slug":"a/b?c#d%e f","title":"T"},{"slug":"","title":"无名"}])"));
    service.on("DELETE", "/api/site/posts/" + encoded, Answer::envelope(0, "ok"));
    open_page("文章");
    const auto buttons = [&] { return app->find_all(query().tag("button").text("删除")); };

    // The first row holds the reserved-character slug, and the okmsg shows it as listed.
    app->click(buttons().at(0));
    ASSERT_TRUE(app->settle());
    EXPECT_EQ(box("okmsg"), "已删除 a/b?c#d%e f");
    EXPECT_EQ(loads(), 2u);
    const auto deletes = requests_to("DELETE", "/api/site/posts/" + encoded);
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].header("Authorization"), "Bearer tok");

    // Counted before the click: the empty-slug delete must send nothing.
    const std::size_t before = service.request_count();
    app->click(buttons().at(1));
    ASSERT_TRUE(app->settle());
    EXPECT_EQ(box("error"), "网络错误：builder error");
    EXPECT_EQ(box("okmsg"), std::nullopt);
    EXPECT_EQ(service.request_count(), before);

    // A nonzero code refuses the delete, so the list is not reloaded and loads stays at 2.
    service.on("DELETE", "/api/site/posts/" + encoded, Answer::envelope(3, "locked"));
    app->click(buttons().at(0));
    ASSERT_TRUE(app->settle());
    EXPECT_EQ(box("error"), "[3] locked");
    EXPECT_EQ(loads(), 2u);
}

}  // namespace
}  // namespace orvan::testing
