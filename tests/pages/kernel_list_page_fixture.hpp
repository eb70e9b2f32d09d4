// The kernel list pages' tests: the console signed in with "tok", one page
// opened from its sidebar link, and ways to reach its fields by label, its
// boxes and its own markup.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pages/app_fixture.hpp"

namespace orvan::testing {

class KernelListPageTest : public AppTest {
protected:
    using NodeId = orvan::reactive::NodeId;

    void open_page(std::string_view link) {
        home.write_token_file("tok");
        mount_app();
        ASSERT_TRUE(app->click(query().tag("a").cls("nav-link").text(std::string(link))));
        ASSERT_TRUE(app->settle());
    }

    // What the page hands to the layout: everything after the top bar.
    std::string page_markup() const {
        const auto content = app->find(query().cls("content"));
        const auto topbar = app->find(query().cls("topbar"));
        if (!content || !topbar) return "<no layout>";
        const std::string inner = app->document().inner_html(*content);
        const std::string bar = app->outer_html(*topbar);
        return inner.starts_with(bar) ? inner.substr(bar.size()) : inner;
    }

    // The input of the `nth` Field labelled `label` (a Field is a label and
    // its input, so the two come in the same order).
    std::optional<NodeId> field(std::string_view label, std::size_t nth = 0) const {
        const auto labels = app->find_all(query().tag("label"));
        const auto inputs = app->find_all(query().tag("input"));
        for (std::size_t i = 0; i < labels.size() && i < inputs.size(); ++i) {
            if (app->text(labels[i]) == label && nth-- == 0) return inputs[i];
        }
        return std::nullopt;
    }

    void type_into(std::string_view label, std::string_view text, std::size_t nth = 0) {
        const auto input = field(label, nth);
        ASSERT_TRUE(input) << label;
        app->type(*input, text);
    }

    std::string value_of(std::string_view label, std::size_t nth = 0) const {
        const auto input = field(label, nth);
        return input ? app->property(*input, "value").value_or("") : "<no field>";
    }

    // Clicks the button and waits for what it started.
    void click(std::string_view button) {
        ASSERT_TRUE(app->click(query().tag("button").text(std::string(button)))) << button;
        ASSERT_TRUE(app->settle());
    }

    // The page's own box (the first of its class) without its sign, or none.
    std::optional<std::string> box(const std::string& box_class) const {
        const auto found = app->find(query().cls(box_class));
        if (!found) return std::nullopt;
        const std::string shown = app->text(*found);
        const std::size_t blank = shown.find(' ');
        return blank == std::string::npos ? shown : shown.substr(blank + 1);
    }
};

}  // namespace orvan::testing
