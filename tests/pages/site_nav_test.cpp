// The site navigation page against the local service: its markup, the add
// that reads the list anew and saves it whole with one entry more, and adds
// made while another is under way, which wait for it.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pages/app_fixture.hpp"

namespace orvan::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kNav = "/api/site/nav";

// The navigation as the service holds it, answered to every read.
class StoredNavigation {
public:
    explicit StoredNavigation(std::string json) : json_(std::move(json)) {}
    void set(std::string json) {
        const std::lock_guard lock(mutex_);
        json_ = std::move(json);
    }
    Answer read() const {
        const std::lock_guard lock(mutex_);
        return Answer::data(json_);
    }

private:
    mutable std::mutex mutex_;
    std::string json_;
};

class SiteNavTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        service.on("GET", kNav, [this](const RecordedRequest&) { return stored.read(); });
        service.on("POST", kNav, Answer::data("null"));
    }

    void add(std::string_view label, std::string_view link) {
        type_into("标签", label);
        type_into("链接", link);
        click("添加");
    }
    // Runs what the page has queued until `done`, without waiting for idle.
    bool drain_until(const std::function<bool()>& done) {
        for (auto until = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < until;) {
            app->drain();
            if (done()) return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
    std::size_t reads() const { return requests_to("GET", kNav).size(); }
    std::vector<RecordedRequest> saves() const { return requests_to("POST", kNav); }

    StoredNavigation stored{"[]"};
};

std::string entry(std::string_view label, std::string_view href, int order, bool external = false) {
    return fmt::format(R"({{"label":"{}","href":"{}","order":{},"external":{}}})", label, href, order, external);
}

TEST_F(SiteNavTest, ShowsTheFormAndTheEntriesUnsortedWithPlainLinks) {
    stored.set(R"([{"label":"文档","href":"https://docs.example","order":9,"external":true},)"
               R"({"label":"首页","href":"/","order":1}])");
    open_page("导航");
    EXPECT_EQ(page_html(),
              "<h1 class=\"h2\">官网：导航</h1>"
              "<div class=\"card\"><h3 class=\"card-title\">新增导航项</h3>"
              "<label>标签</label><input class=\"input\" value=\"\" placeholder=\"\">"
              "<label>链接</label><input class=\"input\" value=\"\" placeholder=\"\">"
              "<button class=\"btn primary\">添加</button></div>"
              "<div class=\"card\"><h3 class=\"card-title\">当前导航</h3><table>"
              "<thead><tr><th>标签</th><th>链接</th></tr></thead><tbody>"
              "<tr><td>文档</td><td>https://docs.example</td></tr>"
              "<tr><td>首页</td><td>/</td></tr>"
              "</tbody></table></div>");
    EXPECT_EQ(requests_to("GET", kNav).at(0).header("Authorization"), "Bearer tok");
}

// The list read comes back as decoded (missing members as 0 and false,
// others dropped), the new entry last with the count read as its order.
TEST_F(SiteNavTest, AddSavesTheListReadWithTheNewEntryLast) {
    struct Case {
        const char* name;
        std::string stored;
        std::string saved_before_new;  // the entries read, as written back
        int order;
    };
    const Case cases[] = {
        {"empty", "[]", "", 0},
        {"orders 5 and 9", R"([{"label":"a","href":"/a","order":5},{"label":"b","href":"/b","order":9,"external":true}])",
         entry("a", "/a", 5) + "," + entry("b", "/b", 9, true) + ",", 2},
        {"missing and extra members", R"([{"href":"/x","label":"x","icon":"i"},["y","/y"]])",
         entry("x", "/x", 0) + "," + entry("y", "/y", 0) + ",", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stored.set(c.stored);
        open_page("导航");
        service.clear_requests();
        add("新", "/new");
        EXPECT_EQ(box("okmsg"), "已更新导航");
        EXPECT_EQ(box("error"), std::nullopt);
        const auto sent = saves();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].body, "[" + c.saved_before_new + entry("新", "/new", c.order) + "]");
        EXPECT_EQ(sent[0].header("Authorization"), "Bearer tok");
        EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
        // The add's own read, then the list again after the save.
        EXPECT_EQ(reads(), 2u);
        EXPECT_EQ(value_of("标签"), "新");
        EXPECT_EQ(value_of("链接"), "/new");
    }
}

TEST_F(SiteNavTest, EmptyTextsAreAddedAndASecondClickAddsAgain) {
    open_page("导航");
    click("添加");
    stored.set("[" + entry("", "", 0) + "]");
    click("添加");
    const auto sent = saves();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].body, "[" + entry("", "", 0) + "]");
    EXPECT_EQ(sent[1].body, "[" + entry("", "", 0) + "," + entry("", "", 1) + "]");
}

// A failed read ends the add with its text before anything is saved; a
// failed save with the save's. Neither loads the list again.
TEST_F(SiteNavTest, FailedReadOrSaveEndsTheAddWithItsText) {
    open_page("导航");
    stored.set(R"([{"label":"a"}])");
    add("x", "/x");
    EXPECT_EQ(box("error"), "数据解析失败：missing field `href`");
    EXPECT_EQ(box("okmsg"), std::nullopt);
    EXPECT_TRUE(saves().empty());
    EXPECT_EQ(reads(), 2u);

    stored.set("[]");
    service.on("POST", kNav, Answer::envelope(4, "read only"));
    add("x", "/x");
    EXPECT_EQ(box("error"), "[4] read only");
    EXPECT_EQ(saves().size(), 1u);
    EXPECT_EQ(reads(), 3u);
}

// Two quick adds: the second waits until the first has saved, then reads
// the list with the first's entry in it, so the list saved last has both.
TEST_F(SiteNavTest, AnAddClickedDuringAnotherWaitsAndKeepsBothEntries) {
    stored.set(R"([{"label":"首页","href":"/"}])");
    auto first_save = service.hold("POST", kNav, Answer::data("null"));
    open_page("导航");

    type_into("标签", "A");
    type_into("链接", "/a");
    ASSERT_TRUE(app->click(query().tag("button").text("添加")));
    ASSERT_TRUE(drain_until([&] { return first_save->arrived() == 1; }));
    type_into("标签", "B");
    type_into("链接", "/b");
    ASSERT_TRUE(app->click(query().tag("button").text("添加")));
    // The second neither reads nor saves while the first is under way.
    std::this_thread::sleep_for(50ms);
    app->drain();
    EXPECT_EQ(reads(), 2u);
    ASSERT_EQ(saves().size(), 1u);
    EXPECT_EQ(saves()[0].body, "[" + entry("首页", "/", 0) + "," + entry("A", "/a", 1) + "]");

    // The service keeps what the first add saved.
    stored.set(saves()[0].body);
    first_save->release();
    ASSERT_TRUE(app->settle());

    const auto sent = saves();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].body,
              "[" + entry("首页", "/", 0) + "," + entry("A", "/a", 1) + "," + entry("B", "/b", 2) + "]");
    EXPECT_EQ(box("okmsg"), "已更新导航");
    EXPECT_EQ(box("error"), std::nullopt);
}

// A failed add hands the turn on as a saved one does.
TEST_F(SiteNavTest, AnAddWaitingForAFailedOneGoesOn) {
    auto first_read = service.hold("GET", kNav, Answer::envelope(5, "busy"));
    home.write_token_file("tok");
    mount_app();
    ASSERT_TRUE(app->click(query().tag("a").cls("nav-link").text("导航")));
    ASSERT_TRUE(first_read->wait_arrived(1, 5s));  // the page's load

    ASSERT_TRUE(app->click(query().tag("button").text("添加")));
    ASSERT_TRUE(first_read->wait_arrived(2, 5s));  // the first add's read
    ASSERT_TRUE(app->click(query().tag("button").text("添加")));
    std::this_thread::sleep_for(50ms);
    app->drain();
    EXPECT_EQ(first_read->arrived(), 2u);

    first_read->release();
    ASSERT_TRUE(drain_until([&] { return first_read->arrived() == 3; }));
    ASSERT_TRUE(app->settle());
    EXPECT_EQ(box("error"), "[5] busy");
    EXPECT_TRUE(saves().empty());
}

// Leaving the page drops the add under way and the one waiting: neither
// reads nor saves afterwards, and opening the page again starts afresh.
TEST_F(SiteNavTest, LeavingThePageDropsTheWaitingAdds) {
    auto save = service.hold("POST", kNav, Answer::data("null"));
    open_page("导航");
    type_into("标签", "A");
    ASSERT_TRUE(app->click(query().tag("button").text("添加")));
    ASSERT_TRUE(drain_until([&] { return save->arrived() == 1; }));
    ASSERT_TRUE(app->click(query().tag("button").text("添加")));

    ASSERT_TRUE(app->click(query().tag("a").cls("nav-link").text("文章")));
    ASSERT_TRUE(save->wait_closed_by_client(1, 5s));
    save->release();
    ASSERT_TRUE(app->settle());
    EXPECT_EQ(reads(), 2u);
    EXPECT_EQ(saves().size(), 1u);

    ASSERT_TRUE(app->click(query().tag("a").cls("nav-link").text("导航")));
    ASSERT_TRUE(app->settle());
    EXPECT_EQ(value_of("标签"), "");
    EXPECT_EQ(box("okmsg"), std::nullopt);
    click("添加");
    EXPECT_EQ(box("okmsg"), "已更新导航");
    EXPECT_EQ(saves().size(), 2u);
}

}  // namespace
}  // namespace orvan::testing
