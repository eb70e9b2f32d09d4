// The reactive runtime rendering into the real web view: a small app (a
// router, a sign-in held at the root, a page with a counter, inputs and a
// keyed list) whose every batch goes to the window and to a headless
// document, so that the two documents can be compared.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/reactive_testing/headless_document.hpp"
#include "platform/reactive/reactive.hpp"
#include "platform/reactive/runtime.hpp"
#include "window_fixture.hpp"

namespace orvan::webview::testing {

// Held by the root, as the console holds its sign-in.
struct TestSession {
    // Copied into each component that reads the context, so all of them set the one account the
    // root shows.
    reactive::Signal<std::string> account;
};

// Two routes; parse is the inverse of to_path, and any other path returns an error naming that
// path.
struct TestRoute {
    bool other = false;

    std::string to_path() const { return other ? "/other" : "/"; }
    static std::expected<TestRoute, std::string> parse(std::string_view path) {
        if (path == "/") return TestRoute{false};
        if (path == "/other") return TestRoute{true};
        return std::unexpected("no route for " + std::string(path));
    }
    // The int argument is not used.
    reactive::Node render(int) const;
    bool operator==(const TestRoute&) const = default;
};

struct HomePage {
    bool operator==(const HomePage&) const = default;

    reactive::Node render() const {
        using namespace reactive;
        // Each page holds its own state, so the counter starts again at 0 whenever the home page
        // is mounted anew.
        auto count = use_state<int>(0);
        auto name = use_state<std::string>("");
        auto on = use_state<bool>(false);
        auto note = use_state<std::string>("");
        auto items = use_state<std::vector<std::string>>(
            std::vector<std::string>{"a < b", "&amp; stays text", "\"引号\" 'x'", "中文"});
        const TestSession& session = use_context<TestSession>();
        std::vector<Node> rows;
        // Rows are keyed by their text, so reversing and dropping rows are keyed moves and
        // removals; the four starting items are distinct.
        for (const auto& item : items.get()) rows.push_back(el("li", {}, {text(item)}).key(item));
        return el("div", {cls("home")}, {
            el("button", {attr("id", "add"), on_click([count] { count.update([](int& n) { ++n; }); })}, {text("加一")}),
            el("span", {attr("id", "count")}, {text("次数 " + std::to_string(count.get()))}),
            el("input", {attr("id", "name"), attr("value", name.get()),
                         on_input([name](const std::string& value) { name.set(value); })}),
            el("p", {attr("id", "greeting")}, {text("你好，" + name.get())}),
            el("input", {attr("id", "flag"), attr("type", "checkbox"), checked(on.get()),
                         on_input([on](const std::string& value) { on.set(value == "true"); })}),
            el("div", {attr_if(on.get(), "data-on", "yes")}, {text(on.get() ? "开" : "关")}),
            // A text area shows its value property only, never the attribute.
            el("textarea", {attr("id", "note"), attr("value", note.get()),
                            on_input([note](const std::string& value) { note.set(value); })}),
            el("button", {attr("id", "reverse"), on_click([items] {
                              items.update([](auto& list) { std::reverse(list.begin(), list.end()); });
                          })}, {text("反转")}),
            el("button", {attr("id", "drop"), on_click([items] {
                              // Guarded, so a click on an empty list changes nothing.
                              items.update([](auto& list) { if (!list.empty()) list.erase(list.begin()); });
                          })}, {text("删除")}),
            el("button", {attr("id", "sign-in"), on_click([account = session.account] {
                              account.set("li@example.org");
                          })}, {text("登录")}),
            el("ul", {}, rows),
            link(TestRoute{true}, "nav", {text("其他")}),
            el("a", {attr("id", "download"), attr("href", "https://example.org/下载?x=1&y=2")}, {text("下载")}),
            el("a", {attr("id", "mail"), attr("href", "mailto:ops@example.org")}, {text("邮件")}),
            el("a", {attr("id", "file"), attr("href", "file:///etc/passwd")}, {text("文件")}),
        });
    }
};

struct OtherPage {
    bool operator==(const OtherPage&) const = default;
    reactive::Node render() const {
        using namespace reactive;
        return el("div", {}, {
            el("p", {attr("id", "other")}, {text("其他页面")}),
            link(TestRoute{false}, "home", {text("首页")}),
        });
    }
};

inline reactive::Node TestRoute::render(int) const {
    // The route alone picks which page component is rendered.
    return other ? reactive::component<OtherPage>() : reactive::component<HomePage>();
}

inline reactive::Node test_app() {
    using namespace reactive;
    // Kept at the root and not in a page, so a route change does not reset it.
    auto account = use_state<std::string>("");
    provide_context<TestSession>([&] { return TestSession{account}; });
    return el("div", {attr("id", "main")}, {
        el("header", {attr("id", "account")}, {text(account.get().empty() ? "未登录" : "已登录 " + account.get())}),
        component<Router<TestRoute>>(),
    });
}

// Every batch goes to both documents, in the same order.
class BothHosts final : public reactive::Host {
public:
    BothHosts(reactive::Host& window, reactive::HeadlessDocument& document) : window_(window), document_(document) {}
    // The headless document gets each batch before the window, and in the same order, so the two
    // can be compared after any render.
    void apply(const reactive::PatchList& patches) override {
        document_.apply(patches);
        window_.apply(patches);
    }
    // Only the window opens links; the headless document has no way to.
    void open_external(const std::string& href) override { window_.open_external(href); }

private:
    reactive::Host& window_;
    reactive::HeadlessDocument& document_;
};

class WindowRuntimeTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The base's ASSERT only returns from its own SetUp, so this check skips the mount when
        // the window is missing.
        if (HasFatalFailure()) return;
        mount();
    }

    void mount() {
        // The runtime keeps a reference to both_, so both_ has to be made first and must outlive
        // it.
        both_ = std::make_unique<BothHosts>(*host_, document_);
        runtime_ = std::make_unique<reactive::Runtime>(*both_, test_app);
        // Page events go to the runtime; after a loss, the host asks for the runtime's current
        // document to rebuild the page.
        host_->on_event([this](const reactive::HostEvent& event) { runtime_->dispatch(event); });
        host_->on_document_lost([this] { return runtime_->current_document(); });
        runtime_->mount();
        // Any error from the first render made at mount is reported here.
        EXPECT_TRUE(document_.errors().empty());
    }

    void TearDown() override {
        // Destroys the runtime before the base's teardown, while both_ and the host it renders
        // into still exist.
        runtime_.reset();
        WindowTest::TearDown();
    }

    // Runs `action` in the page and waits for the render it causes.
    void act(const std::string& action) {
        // A render is shown by the headless document's apply count going up; the wait allows up to
        // ten seconds.
        const std::size_t before = document_.apply_calls();
        evaluate(action);
        ASSERT_TRUE(run_until([&] { return document_.apply_calls() > before; }, std::chrono::seconds(10)))
            << "no render after " << action;
    }

    void expect_same_html(const char* when) {
        // Compares the window's rendered HTML with the headless document's HTML after the same
        // batches.
        EXPECT_EQ(mount_html(), document_.inner_html()) << when;
        EXPECT_TRUE(document_.errors().empty()) << when;
    }

    reactive::HeadlessDocument document_;
    std::unique_ptr<BothHosts> both_;
    std::unique_ptr<reactive::Runtime> runtime_;
};

// The runtime mounted right after the host is made, while WebKit starts and
// the page loads: the host keeps the batches until the page can take them.
class WindowRuntimeBeforeLoadTest : public WindowRuntimeTest {
protected:
    void SetUp() override {
        // Does not call WindowTest::SetUp: it makes the host and mounts at once, so that the page
        // is still loading.
        host_ = std::make_unique<WindowHost>(default_window_options());
        mount();
        ASSERT_FALSE(host_->loaded()) << "the page loaded before the runtime mounted";
    }

    // Renders caused the way an answer arriving during the load causes them.
    void render_before_load(const std::string& element_id) {
        // The last element with the id wins, unlike element_with_id, which takes the first.
        std::optional<reactive::NodeId> target;
        for (reactive::NodeId node : document_.descendants()) {
            if (document_.attribute(node, "id") == element_id) target = node;
        }
        ASSERT_TRUE(target) << "no #" << element_id;
        const std::size_t before = document_.apply_calls();
        runtime_->dispatch({.target = *target, .type = "click"});
        ASSERT_TRUE(run_until([&] { return document_.apply_calls() > before; }));
        // The render has to happen while the page is still loading, or the test would not show
        // that batches are kept.
        ASSERT_FALSE(host_->loaded()) << "the page loaded before the render it should wait for";
    }

    void wait_for_load() { ASSERT_TRUE(run_until([&] { return host_->loaded(); })) << "the bootstrap page did not load"; }
};

inline std::string in_page(const std::string& selector, const std::string& what) {
    // The selector goes inside single quotes, so a selector that holds a single quote would break
    // the script.
    return "document.querySelector('" + selector + "')" + what;
}

}  // namespace orvan::webview::testing
