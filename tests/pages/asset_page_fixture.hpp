// The asset pages' tests (providers, plugins, devices): the console signed
// in with "tok", one page opened from its sidebar link, its fields found by
// label, its boxes, its buttons by text and row, and its own markup.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pages/app_fixture.hpp"

namespace orvan::testing {

class AssetPageTest : public AppTest {
protected:
    using NodeId = orvan::reactive::NodeId;

    void open_page(std::string_view link, bool settle = true) {
        home.write_token_file("tok");
        mount_app();
        ASSERT_TRUE(app->click(query().tag("a").cls("nav-link").text(std::string(link)))) << link;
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

    // The input after the label with this text (each field is a label and its input).
    std::optional<NodeId> field(std::string_view label) const {
        const auto labels = app->find_all(query().tag("label"));
        const auto inputs = app->find_all(query().tag("input"));
        for (std::size_t i = 0; i < labels.size() && i < inputs.size(); ++i) {
            if (app->text(labels[i]) == label) return inputs[i];
        }
        return std::nullopt;
    }

    void type_into(std::string_view label, std::string_view typed) {
        const auto input = field(label);
        ASSERT_TRUE(input) << label;
        app->type(*input, typed);
    }

    std::string value_of(std::string_view label) const {
        const auto input = field(label);
        return input ? app->property(*input, "value").value_or("<no value>") : "<no field>";
    }

    // Clicks the `nth` button with this text (a row's, counting from the
    // first row) and waits for what it started.
    void click(std::string_view label, std::size_t nth = 0) {
        const auto buttons = app->find_all(query().tag("button").text(std::string(label)));
        ASSERT_LT(nth, buttons.size()) << label;
        app->click(buttons[nth]);
        ASSERT_TRUE(app->settle());
    }

    // The page's own box without its sign ("⚠ " or "✓ "), or none.
    std::optional<std::string> box(const std::string& box_class) const {
        const auto found = app->find(query().cls(box_class));
        if (!found) return std::nullopt;
        const std::string shown = app->text(*found);
        const std::size_t blank = shown.find(' ');
        return blank == std::string::npos ? shown : shown.substr(blank + 1);
    }

    std::size_t loads_of(std::string_view path) const { return requests_to("GET", path).size(); }

    // Requests other than GETs: what the page's actions sent, in order.
    std::vector<RecordedRequest> sent() const {
        std::vector<RecordedRequest> found;
        for (const auto& request : service.requests()) {
            if (request.method != "GET") found.push_back(request);
        }
        return found;
    }
};

}  // namespace orvan::testing
