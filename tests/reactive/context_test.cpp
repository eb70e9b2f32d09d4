// Context: the nearest provider above, by type; the first value kept.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/reactive/reactive.hpp"
#include "platform/reactive_testing/test_driver.hpp"

using namespace orvan::reactive;

namespace {

// Theme and Locale are separate context types, and a lookup matches by type, so a Theme provider
// never answers a Locale lookup.
struct Theme {
    std::string name;
};
struct Locale {
    std::string tag;
};

// The class label records where each Reader sits, so the expected HTML shows which providers each
// position saw.
struct Reader {
    std::string label;
    bool operator==(const Reader&) const = default;
    Node render() const {
        const Theme& theme = use_context<Theme>();
        const Locale& locale = use_context<Locale>();
        return el("p", {cls(label)}, {text(theme.name + "/" + locale.tag)});
    }
};

struct InnerProvider {
    Node render() const {
        // This Theme covers only InnerProvider's descendants and shadows the outer Theme there,
        // while Locale still comes from the root.
        provide_context<Theme>([] { return Theme{"inner"}; });
        return component<Reader>("below-inner");
    }
};

}  // namespace

TEST(Context, NearestProviderAboveByType) {
    TestDriver app([] {
        provide_context<Theme>(Theme{"outer"});
        provide_context<Locale>(Locale{"zh"});
        return fragment({component<InnerProvider>(), component<Reader>("below-outer")});
    });
    EXPECT_EQ(app.html(), "<p class=\"below-inner\">inner/zh</p><p class=\"below-outer\">outer/zh</p>");
}

TEST(Context, TheFirstRendersValueIsKept) {
    int made = 0;
    std::optional<Signal<int>> bump;
    TestDriver app([&] {
        auto round = use_state<int>(0);
        bump = round;
        // The factory runs only on the first render. Later renders keep that first value, so after
        // round becomes 3 the theme still reads "round 0" and made stays 1.
        const Theme& theme = provide_context<Theme>([&] {
            ++made;
            return Theme{"round " + std::to_string(round.peek())};
        });
        provide_context<Locale>(Locale{""});
        return fragment({text(std::to_string(round.get()) + " "), text(theme.name), component<Reader>("r")});
    });
    bump->set(3);
    app.drain();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(app.html(), "3 round 0<p class=\"r\">round 0/</p>");
}

TEST(ContextDeathTest, MissingProviderStopsWithAClearMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No provider is above Reader, so rendering must abort with a message that names both the
    // missing type and the reading component.
    EXPECT_DEATH(TestDriver([] { return component<Reader>("lost"); }), "use_context: no .*Theme is provided above .*Reader");
}
