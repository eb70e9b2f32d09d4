// Where a click on a link leads once no listener handles it: a relative href
// against the link base of the component that built the link, anything with
// a scheme as it is, and nothing without a web base.
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/reactive/reactive.hpp"
#include "platform/reactive_testing/test_driver.hpp"

using namespace orvan::reactive;

namespace {

using Opened = std::vector<std::string>;

TEST(LinkBase, ARelativeHrefIsResolvedAndTheMarkupKeepsIt) {
    struct Case {
        const char* name;
        std::optional<std::string> base;  // none: no use_link_base at all
        std::string href;
        Opened opened;
    };
    const Case cases[] = {
        {"absolute path", "https://site.example", "/about", {"https://site.example/about"}},
        {"relative path", "https://site.example/docs/", "team", {"https://site.example/docs/team"}},
        {"dot segments", "https://site.example/a/b", "../x", {"https://site.example/x"}},
        {"query", "https://site.example", "?q", {"https://site.example?q"}},
        {"fragment", "https://site.example", "#top", {"https://site.example#top"}},
        {"network path", "https://site.example", "//cdn.example/x", {"https://cdn.example/x"}},
        {"scheme in any case", "HTTP://Site.Example", "/about", {"HTTP://Site.Example/about"}},
        {"absolute href", "https://site.example", "https://other.example/", {"https://other.example/"}},
        // The host refuses what is no web address; the runtime hands it on.
        {"other scheme", "https://site.example", "file:///etc/passwd", {"file:///etc/passwd"}},
        {"empty href", "https://site.example", "", {}},
        {"empty base", "", "/about", {}},
        {"ftp base", "ftp://x", "/about", {}},
        {"base without authority", "https:site.example", "/about", {}},
        {"no base", std::nullopt, "/about", {}},
        {"no base, absolute href", std::nullopt, "https://other.example/", {"https://other.example/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDriver app([&] {
            if (c.base) use_link_base(*c.base);
            return el("a", {attr("href", c.href)}, {text("x")});
        });
        ASSERT_TRUE(app.click(query().tag("a")));
        EXPECT_EQ(app.opened_external(), c.opened);
        EXPECT_EQ(app.html(), "<a href=\"" + c.href + "\">x</a>");
    }
}

// Each render sets the base: one that arrives with loaded data applies from
// then on, and each link refused for want of a base is logged.
TEST(LinkBase, TheBaseOfTheLatestRenderApplies) {
    std::optional<Signal<std::string>> base;
    TestDriver app([&] {
        auto cell = use_state<std::string>("");
        base = cell;
        use_link_base(cell.get());
        return el("a", {attr("href", "/about")}, {text("关于")});
    });
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8);
    spdlog::default_logger()->sinks().push_back(sink);
    ASSERT_TRUE(app.click(query().tag("a")));
    base->set("https://site.example");
    app.drain();
    ASSERT_TRUE(app.click(query().tag("a")));
    base->set("ftp://x");
    app.drain();
    ASSERT_TRUE(app.click(query().tag("a")));
    spdlog::default_logger()->sinks().pop_back();

    EXPECT_EQ(app.opened_external(), Opened{"https://site.example/about"});
    std::vector<std::string> warnings;
    for (const auto& logged : sink->last_raw()) {
        if (logged.level == spdlog::level::warn) warnings.emplace_back(logged.payload.begin(), logged.payload.end());
    }
    const std::string refused = R"(not opening link "/about": a relative link needs an http or https base, and )";
    EXPECT_EQ(warnings, (std::vector<std::string>{refused + "it has none", refused + R"(its base is "ftp://x")"}));
}

struct WithoutBase {
    bool operator==(const WithoutBase&) const = default;
    Node render() const { return el("a", {cls("inherits"), attr("href", "i")}); }
};

struct WithOwnBase {
    Node passed;
    bool operator==(const WithOwnBase&) const = default;
    Node render() const {
        use_link_base("https://own.example/dir/");
        return fragment({el("a", {cls("own"), attr("href", "o")}), passed});
    }
};

// The base is that of the component whose render built the link: its own,
// else the nearest above; a link handed down to another component keeps
// its builder's.
TEST(LinkBase, TheNearestBaseOfTheComponentThatBuiltTheLink) {
    TestDriver app([] {
        use_link_base("https://outer.example/");
        return el("div", {}, {
            el("a", {cls("root"), attr("href", "r")}),
            el("a", {cls("declined"), attr("href", "d"), on_click([](Event& e) { e.decline(); })}),
            el("a", {cls("handled"), attr("href", "h"), on_click([] {})}),
            component<WithoutBase>(),
            component<WithOwnBase>(el("a", {cls("passed"), attr("href", "p")})),
        });
    });
    for (const char* c : {"root", "declined", "handled", "inherits", "own", "passed"}) {
        ASSERT_TRUE(app.click(query().cls(c))) << c;
    }
    EXPECT_EQ(app.opened_external(), (Opened{"https://outer.example/r", "https://outer.example/d",
                                             "https://outer.example/i", "https://own.example/dir/o",
                                             "https://outer.example/p"}));
}

}  // namespace
