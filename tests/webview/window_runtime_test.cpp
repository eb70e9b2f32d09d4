// The reactive runtime rendering into the real web view: every batch goes to
// the window and to a headless document, and the two documents must agree
// after each render, including renders caused by clicks and typing that
// arrive through the page's DOM.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "window_runtime_fixture.hpp"

// Last: X11's headers define short macros (None, Status, Bool).
#include <gdk/gdkx.h>

using namespace orvan::reactive;
using namespace orvan::webview;
using namespace orvan::webview::testing;

TEST_F(WindowRuntimeTest, RendersLikeTheHeadlessDocument) {
    expect_same_html("after mount");
    EXPECT_NE(document_.inner_html().find("a &lt; b"), std::string::npos);
    EXPECT_EQ(evaluate(in_page("#count", ".textContent")), "次数 0");
}

// The first render and the ones after it (an answer arriving) made while the
// page loads: the page shows them once loaded.
TEST_F(WindowRuntimeBeforeLoadTest, RendersLikeTheHeadlessDocument) {
    render_before_load("add");
    render_before_load("sign-in");
    wait_for_load();
    if (HasFatalFailure()) return;
    expect_same_html("after a mount before the page loaded");
    EXPECT_EQ(evaluate(in_page("#count", ".textContent")), "次数 1");
    EXPECT_EQ(evaluate(in_page("#account", ".textContent")), "已登录 li@example.org");

    act(in_page("#add", ".click()"));
    expect_same_html("after a click on the page");
    EXPECT_EQ(evaluate(in_page("#count", ".textContent")), "次数 2");
}

TEST_F(WindowRuntimeBeforeLoadTest, APageLostBeforeItsFirstLoadShowsTheKeptBatches) {
    bool lost_once = false;
    g_signal_connect(host_->web_view(), "load-changed",
                     G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer lost) {
                         if (event != WEBKIT_LOAD_COMMITTED || *static_cast<bool*>(lost)) return;
                         *static_cast<bool*>(lost) = true;
                         webkit_web_view_terminate_web_process(view);
                     }),
                     &lost_once);
    render_before_load("add");
    wait_for_load();
    g_signal_handlers_disconnect_by_data(host_->web_view(), &lost_once);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(lost_once);
    expect_same_html("after the page was lost and loaded again");
    EXPECT_EQ(evaluate(in_page("#count", ".textContent")), "次数 1");
}

TEST_F(WindowRuntimeBeforeLoadTest, AWindowClosedBeforeThePageLoadedDropsTheBatches) {
    bool closed = false;
    host_->on_closed([&] { closed = true; });
    gtk_window_close(GTK_WINDOW(host_->window()));
    ASSERT_TRUE(run_until([&] { return closed; }));
    EXPECT_EQ(host_->web_view(), nullptr);
    // The components live on until the launch tears them down; their renders go nowhere.
    render_before_load("add");
}

TEST_F(WindowRuntimeTest, ClicksAndTypingInThePageChangeState) {
    act(in_page("#add", ".click()"));
    expect_same_html("after one click");
    EXPECT_EQ(evaluate(in_page("#count", ".textContent")), "次数 1");

    act(in_page("#name", ".value = '<b>李</b> & \"x\"'; ") +
        in_page("#name", ".dispatchEvent(new Event('input', {bubbles: true}))"));
    expect_same_html("after typing");
    EXPECT_EQ(evaluate(in_page("#greeting", ".textContent")), "你好，<b>李</b> & \"x\"");
    EXPECT_EQ(evaluate(in_page("#name", ".value")), "<b>李</b> & \"x\"");

    act(in_page("#flag", ".click()"));
    expect_same_html("after ticking");
    EXPECT_EQ(evaluate(in_page("#flag", ".checked")), "true");
    EXPECT_NE(mount_html().find("data-on=\"yes\""), std::string::npos);
    act(in_page("#flag", ".click()"));
    expect_same_html("after clearing");
    EXPECT_EQ(mount_html().find("data-on"), std::string::npos);
}

TEST_F(WindowRuntimeTest, KeyedListMovesAndRemovalsMatch) {
    act(in_page("#reverse", ".click()"));
    expect_same_html("after reversing");
    EXPECT_EQ(evaluate("[...document.querySelectorAll('li')].map(li => li.textContent).join('|')"),
              "中文|\"引号\" 'x'|&amp; stays text|a < b");
    act(in_page("#drop", ".click()"));
    expect_same_html("after removing");
    act(in_page("#reverse", ".click()"));
    expect_same_html("after reversing again");
    EXPECT_EQ(evaluate("document.querySelectorAll('li').length"), "3");
}

TEST_F(WindowRuntimeTest, RouterLinksNavigateInsideTheConsole) {
    act(in_page("a.nav", ".click()"));
    expect_same_html("after following the router link");
    EXPECT_EQ(evaluate(in_page("#other", ".textContent")), "其他页面");
    run_for(std::chrono::milliseconds(200));
    EXPECT_EQ(evaluate("location.href"), "about:blank");
}

TEST_F(WindowRuntimeTest, OtherLinksGoToTheBrowserOnlyForWebAddresses) {
    std::filesystem::remove(opened_file());
    std::filesystem::remove(browser_environment_file());
    const std::size_t renders = document_.apply_calls();
    evaluate(in_page("#file", ".click()"));
    evaluate(in_page("#mail", ".click()"));
    // A modified click on a router link is not the console's: its href is no web address.
    evaluate(in_page("a.nav", ".dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true, ctrlKey: true}))"));
    evaluate(in_page("#download", ".click()"));
    ASSERT_TRUE(run_until([] { return read_file(opened_file()).find('\n') != std::string::npos; }))
        << "the default browser was not started";
    run_for(std::chrono::milliseconds(300));
    EXPECT_EQ(read_file(opened_file()), "https://example.org/下载?x=1&y=2\n");
    EXPECT_EQ(document_.apply_calls(), renders);
    EXPECT_EQ(evaluate("location.href"), "about:blank");
    expect_same_html("after the link clicks");
}

// Real input through the X server, as a user gives it.
TEST_F(WindowRuntimeTest, RealMouseAndKeyboard) {
    if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "xdotool is not installed";
    // The web view fills the window, so page coordinates are window coordinates.
    const std::string window = std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(host_->window())));
    const auto centre = [&](const char* selector) {
        return "--window " + window + " " +
               evaluate("(r => Math.round(r.x + r.width / 2) + ' ' + Math.round(r.y + r.height / 2))(" +
                        in_page(selector, ".getBoundingClientRect())"));
    };
    const std::string add = centre("#add");
    const std::size_t before = document_.apply_calls();
    ASSERT_EQ(std::system(("xdotool mousemove " + add + " click 1").c_str()), 0);
    ASSERT_TRUE(run_until([&] { return document_.apply_calls() > before; }));
    expect_same_html("after a real click");
    EXPECT_EQ(evaluate(in_page("#count", ".textContent")), "次数 1");

    const std::string name = centre("#name");
    ASSERT_EQ(std::system(("xdotool mousemove " + name + " click 1").c_str()), 0);
    // ASCII only: xdotool types other characters by remapping a key for a
    // moment, which the web view does not always see; Chinese input comes
    // from an input method in real use and is covered through the DOM above.
    ASSERT_EQ(std::system("xdotool type --delay 30 'Li \"<&>\"'"), 0);
    ASSERT_TRUE(run_until([&] { return document_.inner_html().find("你好，Li \"&lt;&amp;&gt;\"") != std::string::npos; }))
        << document_.inner_html();
    expect_same_html("after real typing");
}
