// The page tests' fixture: a fake service on 127.0.0.1 with "ORVAN_API"
// pointed at it, a temporary working directory and XDG_CONFIG_HOME for the
// token file, and the console's tree mounted on the headless driver: either
// App itself, or the same shell with its sign-in cells open to the test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "api/token/token_file.hpp"
#include "fake_service/fake_service.hpp"
#include "integration/service_fixture.hpp"
#include "main/app.hpp"
#include "model/auth_state.hpp"
#include "model/route.hpp"
#include "platform/reactive/reactive.hpp"
#include "platform/reactive_testing/test_driver.hpp"
#include "support/temp_home.hpp"

namespace orvan::testing {

using orvan::fake_service::Account;
using orvan::fake_service::AccountService;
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

    std::vector<RecordedRequest> requests_to(std::string_view method, std::string_view path) const {
        std::vector<RecordedRequest> found;
        for (const auto& request : service.requests()) {
            if (request.method == method && request.path() == path) found.push_back(request);
        }
        return found;
    }

    TempHome home;
    FakeService service;
    std::optional<ScopedBaseUrl> base_url;
    std::optional<AuthState> auth;
    std::optional<TestDriver> app;
};

}  // namespace orvan::testing
