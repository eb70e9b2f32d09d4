// A page opened the way an operator opens it: signed in with the token
// "tok" from the token file, the console started, the page's sidebar link
// clicked. With what the page shows below the top bar, the boxes' texts and
// the form's inputs by position.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pages/app_fixture.hpp"

namespace orvan::testing {

class SignedInPageTest : public AppTest {
protected:
    void open(const std::string& nav_label) {
        home.write_token_file("tok");
        mount_app();
        ASSERT_TRUE(app->click(query().tag("a").cls("nav-link").text(nav_label)));
        ASSERT_TRUE(app->settle());
        ASSERT_TRUE(app->find(query().tag("h1").text(nav_label)));
    }

    // The content after the top bar: the page's title and everything under it.
    std::string page_html() const {
        const auto content = app->find(query().cls("content"));
        if (!content) return "<no content>";
        const std::string html = app->document().inner_html(*content);
        const std::string topbar = app->outer_html(*app->find(query().cls("topbar")));
        return html.starts_with(topbar) ? html.substr(topbar.size()) : html;
    }

    // The box's text after its mark ("⚠ " or "✓ "), or none when it is not shown.
    std::optional<std::string> box(const std::string& box_class) const {
        const auto found = app->find(query().cls(box_class));
        if (!found) return std::nullopt;
        const std::string shown = app->text(*found);
        const std::size_t blank = shown.find(' ');
        return blank == std::string::npos ? shown : shown.substr(blank + 1);
    }

    void click(const std::string& label) {
        ASSERT_TRUE(app->click(query().tag("button").text(label)));
        ASSERT_TRUE(app->settle());
    }

    void type_into(std::size_t input, std::string_view typed) {
        const auto inputs = app->find_all(query().tag("input"));
        ASSERT_LT(input, inputs.size());
        app->type(inputs[input], typed);
    }

    std::string input_value(std::size_t input) const {
        const auto inputs = app->find_all(query().tag("input"));
        if (input >= inputs.size()) return "<no input>";
        return app->property(inputs[input], "value").value_or("<no value>");
    }

    // Requests other than the dashboard's, which loads first at start.
    std::vector<RecordedRequest> page_requests() const {
        std::vector<RecordedRequest> found;
        for (const auto& request : service.requests()) {
            if (request.path() != "/api/kernel/status") found.push_back(request);
        }
        return found;
    }
};

}  // namespace orvan::testing
