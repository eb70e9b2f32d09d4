// The page tests' fixture: a local service on 127.0.0.1 with "ORVAN_API"
// pointed at it, a temporary working directory and XDG_CONFIG_HOME for the
// token file, and the console's tree mounted on the headless driver: App
// itself, the same shell with its sign-in cells open to the test, or the
// shell opened straight at one path; and the ways page tests reach a page's
// markup, boxes, fields and buttons.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "api/token/token_file.hpp"
#include "local_service/server.hpp"
#include "integration/service_fixture.hpp"
#include "main/app.hpp"
#include "model/auth_state.hpp"
#include "model/route.hpp"
#include "platform/reactive/reactive.hpp"
#include "platform/reactive_testing/test_driver.hpp"
#include "support/temp_home.hpp"

namespace orvan::testing {

using orvan::local_service::Account;
using orvan::local_service::AccountService;
using orvan::reactive::query;
using orvan::reactive::TestDriver;

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.start());
        base_url.emplace(service.base_url());
    }
    void TearDown() override {
        app.reset();
        base_url.reset();
    }

    void mount_app() {
        app.reset();
        app.emplace([] { return orvan::reactive::component<App>(); });
    }

    // App's cells and router without the style sheet, the cells kept in `auth`.
    void mount_shell() {
        using namespace orvan::reactive;
        app.reset();
        app.emplace([this] {
            auto token = use_state<std::optional<std::string>>([] { return api::load_token(); });
            auto account = use_state<std::string>(std::string());
            auth = provide_context<AuthState>([&] { return AuthState{token, account}; });
            return el("div", {attr("id", "main")}, {component<Router<Route>>()});
        });
    }

    // The shell opened straight at `path` with the given sign-in token (none:
    // signed out), as if the operator had navigated there; the cells kept in
    // `auth`. With `settle` false the page's loads may still be out.
    void mount_at(std::string path, std::optional<std::string> token, bool settle = true) {
        using namespace orvan::reactive;
        app.reset();
        app.emplace(
            [this, path, token] {
                auto token_cell = use_state<std::optional<std::string>>(token);
                auto account = use_state<std::string>(std::string());
                auth = provide_context<AuthState>([&] { return AuthState{token_cell, account}; });
                provide_context<RouterContext>([&] { return RouterContext{Signal<History>(History{{path}, 0})}; });
                return el("div", {attr("id", "main")}, {component<Outlet<Route>>()});
            },
            settle);
    }

    // Runs the main queue until `done` holds, while other requests may still
    // wait at the service (settle() would wait for them too).
    template <class Done>
    bool pump_until(Done done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            app->drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    std::string main_html() const { return app->document().inner_html(*app->find(query().id("main"))); }

    // From the signed-out notice to the sign-in page.
    void open_sign_in() {
        ASSERT_TRUE(app->click(query().tag("a").text("去登录")));
        ASSERT_TRUE(app->find(query().tag("h2").text("登录")));
    }

    void type_credentials(std::string_view email, std::string_view password) {
        ASSERT_TRUE(app->type(query().tag("input").attr("placeholder", "you@example.com"), email));
        ASSERT_TRUE(app->type(query().tag("input").attr("type", "password"), password));
    }

    void click_sign_in() { ASSERT_TRUE(app->click(query().tag("button").text("登录"))); }

    // The text of the error box, or none.
    std::optional<std::string> error_text() const {
        auto box = app->find(query().cls("error"));
        if (!box) return std::nullopt;
        return app->text(*box);
    }

    // A page as an operator opens it: signed in with "tok" from the token
    // file, the console started, the page's sidebar link clicked. Without
    // `settle` the page's load may still be on its way.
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

    // The first box of the class, without its mark ("⚠ " or "✓ "), or none.
    std::optional<std::string> box(const std::string& box_class) const {
        const auto found = app->find(query().cls(box_class));
        if (!found) return std::nullopt;
        const std::string shown = app->text(*found);
        const std::size_t blank = shown.find(' ');
        return blank == std::string::npos ? shown : shown.substr(blank + 1);
    }

    // The input of the `nth` field labelled `label` (a field is a label and
    // its input, so the two come in the same order).
    std::optional<orvan::reactive::NodeId> field(std::string_view label, std::size_t nth = 0) const {
        const auto labels = app->find_all(query().tag("label"));
        const auto inputs = app->find_all(query().tag("input"));
        for (std::size_t i = 0; i < labels.size() && i < inputs.size(); ++i) {
            if (app->text(labels[i]) == label && nth-- == 0) return inputs[i];
        }
        return std::nullopt;
    }
    void type_into(std::string_view label, std::string_view typed, std::size_t nth = 0) {
        const auto input = field(label, nth);
        ASSERT_TRUE(input) << label;
        app->type(*input, typed);
    }
    std::string value_of(std::string_view label, std::size_t nth = 0) const {
        const auto input = field(label, nth);
        return input ? app->property(*input, "value").value_or("<no value>") : "<no field>";
    }

    // Inputs by their place on the page.
    void type_into(std::size_t input, std::string_view typed) {
        const auto inputs = app->find_all(query().tag("input"));
        ASSERT_LT(input, inputs.size());
        app->type(inputs[input], typed);
    }
    void type_input(std::string_view typed) { type_into(std::size_t{0}, typed); }
    std::string input_value(std::size_t input = 0) const {
        const auto inputs = app->find_all(query().tag("input"));
        if (input >= inputs.size()) return "<no input>";
        return app->property(inputs[input], "value").value_or("<no value>");
    }

    // Clicks the `nth` button with the label (a row's, counting from the
    // first row) and waits for what it started.
    void click(const std::string& label, std::size_t nth = 0) {
        const auto buttons = app->find_all(query().tag("button").text(label));
        ASSERT_LT(nth, buttons.size()) << label;
        app->click(buttons[nth]);
        ASSERT_TRUE(app->settle());
    }

    std::size_t loads_of(std::string_view path) const { return requests_to("GET", path).size(); }

    // What the page's actions sent: every request but the GETs, in order.
    std::vector<RecordedRequest> sent() const {
        std::vector<RecordedRequest> found;
        for (const auto& request : service.requests()) {
            if (request.method != "GET") found.push_back(request);
        }
        return found;
    }

    // Every request but the dashboard's, which loads first at start.
    std::vector<RecordedRequest> page_requests() const {
        std::vector<RecordedRequest> found;
        for (const auto& request : service.requests()) {
            if (request.path() != "/api/kernel/status") found.push_back(request);
        }
        return found;
    }

    std::vector<RecordedRequest> requests_to(std::string_view method, std::string_view path) const {
        std::vector<RecordedRequest> found;
        for (const auto& request : service.requests()) {
            if (request.method == method && request.path() == path) found.push_back(request);
        }
        return found;
    }

    TempHome home;
    Server service;
    std::optional<ScopedBaseUrl> base_url;
    std::optional<AuthState> auth;
    std::optional<TestDriver> app;
};

// Markup the page tests compare against.
inline std::string stat_html(std::string_view label, std::string_view value) {
    return "<div class=\"stat\"><span class=\"stat-label\">" + std::string(label) +
           "</span><strong class=\"stat-value\">" + std::string(value) + "</strong></div>";
}
inline std::string card_html(std::string_view title, std::string_view body) {
    return "<div class=\"card\"><h3 class=\"card-title\">" + std::string(title) + "</h3>" + std::string(body) +
           "</div>";
}
inline const std::string kLoadingHtml = "<div class=\"muted\">加载中…</div>";
inline std::string error_html(std::string_view text) { return "<div class=\"error\">⚠ " + std::string(text) + "</div>"; }

}  // namespace orvan::testing
