// The business pages' tests: the console signed in with "tok", one page
// opened from its sidebar link, what the page shows below the top bar, its
// boxes, its one form field and its buttons.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "pages/app_fixture.hpp"

namespace orvan::testing {

class BusinessPageTest : public AppTest {
protected:
    // Signed in, on the dashboard, then over the sidebar link to the page;
    // without `settle` the page's load may still be on its way.
    void open_page(std::string_view link, bool settle = true) {
        home.write_token_file("tok");
        mount_app();
        ASSERT_TRUE(app->click(query().tag("a").cls("nav-link").text(std::string(link))));
        if (settle) {
            ASSERT_TRUE(app->settle());
        }
    }

    // What the page hands to the layout: everything after the top bar.
    std::string page_html() const {
        const auto content = app->find(query().cls("content"));
        const auto topbar = app->find(query().cls("topbar"));
        if (!content || !topbar) return "<no layout>";
        const std::string inner = app->document().inner_html(*content);
        const std::string bar = app->outer_html(*topbar);
        return inner.starts_with(bar) ? inner.substr(bar.size()) : inner;
    }

    // The box's text after its mark ("⚠ " or "✓ "), or none when it is not shown.
    std::optional<std::string> box(const std::string& box_class) const {
        const auto found = app->find(query().cls(box_class));
        if (!found) return std::nullopt;
        const std::string shown = app->text(*found);
        const std::size_t blank = shown.find(' ');
        return blank == std::string::npos ? shown : shown.substr(blank + 1);
    }

    // The page's only input.
    void type_input(std::string_view typed) { ASSERT_TRUE(app->type(query().tag("input"), typed)); }
    std::string input_value() const {
        const auto input = app->find(query().tag("input"));
        return input ? app->property(*input, "value").value_or("<no value>") : "<no input>";
    }

    // Clicks the `nth` button with the label and waits for what it started.
    void click(const std::string& label, std::size_t nth = 0) {
        const auto buttons = app->find_all(query().tag("button").text(label));
        ASSERT_LT(nth, buttons.size()) << label;
        app->click(buttons[nth]);
        ASSERT_TRUE(app->settle());
    }
};

// A Stat tile's markup.
inline std::string stat_html(std::string_view label, std::string_view value) {
    return "<div class=\"stat\"><span class=\"stat-label\">" + std::string(label) +
           "</span><strong class=\"stat-value\">" + std::string(value) + "</strong></div>";
}

// A Card's markup around its body.
inline std::string card_html(std::string_view title, std::string_view body) {
    return "<div class=\"card\"><h3 class=\"card-title\">" + std::string(title) + "</h3>" + std::string(body) +
           "</div>";
}

inline const std::string kLoadingHtml = "<div class=\"muted\">加载中…</div>";

inline std::string error_html(std::string_view text) { return "<div class=\"error\">⚠ " + std::string(text) + "</div>"; }

}  // namespace orvan::testing
