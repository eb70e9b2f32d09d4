// The router over a small route type of the test's own.
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reactive/reactive.hpp"
#include "platform/reactive_testing/test_driver.hpp"

using namespace orvan::reactive;

namespace {

// The parse error, whose to_string text is logged verbatim as "Failed to parse route nothing at
// '/nowhere'\n", as the unparsable-path test checks.
struct NoRoute {
    std::string path;
    std::string to_string() const { return "nothing at '" + path + "'\n"; }
};

struct HomePage;
struct LoginPage;
struct AuditPage;

// Each page maps to one fixed path, and parse inverts to_path by trying every page in turn. Only
// the three exact strings "/", "/login" and "/kernel/audit" parse; anything else, "/login/"
// included, yields NoRoute.
struct TestRoute {
    enum Page { Home, Login, Audit } page;

    bool operator==(const TestRoute&) const = default;

    std::string to_path() const {
        switch (page) {
            case Home: return "/";
            case Login: return "/login";
            case Audit: return "/kernel/audit";
        }
        // Reached only if page holds a value outside the three enumerators.
        return "/";
    }

    static std::expected<TestRoute, NoRoute> parse(std::string_view path) {
        for (Page p : {Home, Login, Audit}) {
            if (TestRoute{p}.to_path() == path) return TestRoute{p};
        }
        return std::unexpected(NoRoute{std::string(path)});
    }

    Node render(int depth) const;
};

// Both links carry the same class. The link whose route matches the current one also gets
// aria-current="page", as kHomeNav shows for Home.
Node nav() {
    return el("nav", {}, {
        link(TestRoute{TestRoute::Home}, "nav-link", {text("Home")}),
        link(TestRoute{TestRoute::Audit}, "nav-link", {text("Audit")}),
    });
}

// Keeps a click count, so a kept page shows it and a fresh one shows 0.
struct HomePage {
    // The click count lives in this component's state, so it survives a push of the same route and
    // resets when another route mounts a fresh page. The "lost" button pushes a path that parse
    // rejects, while "login" pushes a typed route.
    Node render() const {
        auto clicks = use_state<int>(0);
        Navigator navigator = use_navigator();
        return fragment({
            nav(),
            el("button", {cls("count"), on_click([clicks] { clicks.update([](int& n) { ++n; }); })},
               {text("home " + std::to_string(clicks.get()))}),
            el("button", {cls("lost"), on_click([navigator] { navigator.push_path("/nowhere"); })}),
            el("button", {cls("login"), on_click([navigator] { navigator.push(TestRoute{TestRoute::Login}); })}),
        });
    }
};

struct LoginPage {
    Node render() const { return el("h2", {}, {text("login")}); }
};

struct AuditPage {
    Node render() const { return fragment({nav(), el("h2", {}, {text("audit")})}); }
};

// Only depth 0 yields a page, and each page is wrapped in div.page; any other depth renders empty.
Node TestRoute::render(int depth) const {
    if (depth != 0) return empty();
    switch (page) {
        case Home: return el("div", {cls("page")}, {component<HomePage>()});
        case Login: return el("div", {cls("page")}, {component<LoginPage>()});
        case Audit: return el("div", {cls("page")}, {component<AuditPage>()});
    }
    return empty();
}

Node app_root() { return el("div", {attr("id", "main")}, {component<Router<TestRoute>>()}); }

// Expected nav markup while the route is Home, with attributes in the order href, class,
// aria-current.
const char* kHomeNav =
    "<nav><a href=\"/\" class=\"nav-link\" aria-current=\"page\">Home</a>"
    "<a href=\"/kernel/audit\" class=\"nav-link\">Audit</a></nav>";

}  // namespace

// With no navigation yet, the route is "/", so Home renders with its count at 0.
TEST(Router, StartsAtTheRootWithTheCurrentLinkMarked) {
    TestDriver app(app_root);
    EXPECT_EQ(app.html(), std::string("<div id=\"main\"><div class=\"page\">") + kHomeNav +
                              "<button class=\"count\">home 0</button><button class=\"lost\"></button>"
                              "<button class=\"login\"></button></div></div>");
}

TEST(Router, LinkClickNavigatesAndMovesTheMark) {
    TestDriver app(app_root);
    // Clicking a route link navigates inside the app and opens nothing external, and the
    // aria-current mark moves to the Audit link.
    ASSERT_TRUE(app.click(query().tag("a").text("Audit")));
    EXPECT_EQ(app.html(),
              "<div id=\"main\"><div class=\"page\"><nav><a href=\"/\" class=\"nav-link\">Home</a>"
              "<a href=\"/kernel/audit\" class=\"nav-link\" aria-current=\"page\">Audit</a></nav>"
              "<h2>audit</h2></div></div>");
    EXPECT_TRUE(app.opened_external().empty());
    ASSERT_TRUE(app.click(query().tag("a").text("Home")));
    EXPECT_EQ(app.find_all(query().attr("aria-current", "page")).size(), 1u);
    EXPECT_TRUE(app.find(query().text("home 0")));
    EXPECT_TRUE(app.document().errors().empty());
}

// The router declines those clicks, and a route's path is no site's
// address: even below a link base nothing opens, and the page stays.
TEST(Router, ModifiedOrOtherButtonClicksOpenNothing) {
    TestDriver app([] {
        use_link_base("https://site.example");
        return app_root();
    });
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8);
    spdlog::default_logger()->sinks().push_back(sink);
    // The first click passes 0 and true, the second 1 and false. Per the test name, these are a
    // modified click and a click with another button, which the router declines.
    ASSERT_TRUE(app.click(query().tag("a").text("Audit"), 0, true));
    ASSERT_TRUE(app.click(query().tag("a").text("Audit"), 1, false));
    spdlog::default_logger()->sinks().pop_back();

    EXPECT_TRUE(app.opened_external().empty());
    EXPECT_TRUE(app.find(query().text("home 0")));
    // Both declined clicks log the same refusal naming no base, even though use_link_base was set
    // at the root.
    const auto logged = sink->last_raw();
    ASSERT_EQ(logged.size(), 2u);
    for (const auto& entry : logged) {
        EXPECT_EQ(std::string(entry.payload.begin(), entry.payload.end()),
                  R"(not opening link "/kernel/audit": a relative link needs an http or https base, and it has none)");
    }
}

TEST(Router, SameRouteKeepsThePageAnotherRouteMountsFresh) {
    TestDriver app(app_root);
    ASSERT_TRUE(app.click(query().cls("count")));
    ASSERT_TRUE(app.click(query().cls("count")));
    // Pushing the current route again keeps the mounted HomePage, so the count reads 2. Going to
    // Audit and back then mounts a fresh page, and the count reads 0.
    ASSERT_TRUE(app.click(query().tag("a").text("Home")));  // pushes "/" again
    EXPECT_TRUE(app.find(query().text("home 2")));
    ASSERT_TRUE(app.click(query().tag("a").text("Audit")));
    ASSERT_TRUE(app.click(query().tag("a").text("Home")));
    EXPECT_TRUE(app.find(query().text("home 0")));
}

TEST(Router, NavigatorPushesARoute) {
    TestDriver app(app_root);
    ASSERT_TRUE(app.click(query().cls("login")));
    EXPECT_EQ(app.html(), "<div id=\"main\"><div class=\"page\"><h2>login</h2></div></div>");
}

TEST(Router, UnparsableHistoryTextFallsBackAndIsReported) {
    // The sink is attached before the driver is built, so anything logged at startup would also
    // land in it; exactly one entry is expected.
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8);
    spdlog::default_logger()->sinks().push_back(sink);
    TestDriver app(app_root);
    ASSERT_TRUE(app.click(query().cls("count")));
    ASSERT_TRUE(app.click(query().cls("lost")));
    spdlog::default_logger()->sinks().pop_back();

    auto logged = sink->last_raw();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].level, spdlog::level::err);
    EXPECT_EQ(std::string(logged[0].payload.begin(), logged[0].payload.end()),
              "Failed to parse route nothing at '/nowhere'\n");
    // The route of "/" is shown, as the same page: the click count stays.
    EXPECT_TRUE(app.find(query().text("home 1")));
    EXPECT_EQ(app.find_all(query().attr("aria-current", "page")).size(), 1u);
}

// The "threadsafe" style runs the death test in a re-executed child process. Rendering an Outlet
// with no enclosing Router must abort with the quoted message.
TEST(RouterDeathTest, OutletOutsideARouterStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(TestDriver([] { return component<Outlet<TestRoute>>(); }), "Outlet must be inside of a router");
}
