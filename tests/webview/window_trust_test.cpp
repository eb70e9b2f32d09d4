// Nothing the service's data holds can act in the window: markup or links
// that would run script, the web view's own menu on a link, a download.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <netinet/in.h>
#include <poll.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/webview/context_menu.hpp"
#include "window_fixture.hpp"

using namespace orvan::webview;
using namespace orvan::webview::testing;
using orvan::reactive::NodeId;
using orvan::reactive::Patch;
using orvan::reactive::PatchList;
using Op = Patch::Op;

namespace {

// A port on 127.0.0.1 that notices whether anything connected to it.
class Tripwire {
public:
    // Binding to port 0 lets the kernel pick a free loopback port. Nothing ever accepts, so a
    // connection that completes just waits in the backlog of 8, where touched() can see it.
    Tripwire() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}, .sin_zero = {}};
        socklen_t length = sizeof address;
        // The calls run in the order bind, listen, getsockname. If any of them fails, the test is
        // marked failed but construction still finishes.
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "no loopback port";
        }
        // getsockname writes back the chosen port in network byte order, and ntohs turns it into
        // the number url() prints.
        port_ = ntohs(address.sin_port);
    }
    // Copying is deleted so that two objects never close the same descriptor. Closing it also
    // drops any queued connection.
    ~Tripwire() { ::close(fd_); }
    Tripwire(const Tripwire&) = delete;
    Tripwire& operator=(const Tripwire&) = delete;

    [[nodiscard]] std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // A timeout of 0 makes poll return at once. A listening socket reports POLLIN while a
    // connection waits to be accepted, and since none is ever accepted, the answer stays true once
    // any connect has landed.
    [[nodiscard]] bool touched() const {
        pollfd waiting{.fd = fd_, .events = POLLIN, .revents = 0};
        return ::poll(&waiting, 1, 0) > 0;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

Patch element(NodeId id, const char* tag) { return {.op = Op::CreateElement, .id = id, .name = tag}; }
Patch text(NodeId id, std::string value) { return {.op = Op::CreateText, .id = id, .value = std::move(value)}; }
Patch attribute(NodeId id, const char* name, std::string value) {
    return {.op = Op::SetAttribute, .id = id, .name = name, .value = std::move(value)};
}
// Parent 0 is the page's mount root, as the later '#main > p' queries after insert(20, 0) show.
Patch insert(NodeId id, NodeId parent) { return {.op = Op::Insert, .id = id, .parent = parent, .before = 0}; }

// A link as a page renders one from the service's data.
PatchList link(NodeId id, const std::string& href, const std::string& label) {
    // Each link takes two ids: id for the anchor and id + 1 for its text, so callers space links
    // two apart (1, 3, 5). The anchor's DOM id "link<id>" is what tests select, and the text goes
    // into the anchor before the anchor goes into the root.
    return {element(id, "a"), attribute(id, "href", href), attribute(id, "id", "link" + std::to_string(id)),
            text(id + 1, label), insert(id + 1, id), insert(id, 0)};
}

// What a script of the service's would do if it ran: mark the page, tell
// the host, call out.
std::string hostile_script(const Tripwire& wire) {
    // Each of the three effects leaves a trace that expect_nothing_ran checks: the title, a click
    // message in events_, or a connection on the tripwire.
    return "document.title='ran';window.webkit.messageHandlers.orvan.postMessage('{\"target\":1,\"type\":\"click\"}');"
           "void(fetch('" + wire.url("/pwned") + "'))";
}

// Separators map to NO_ACTION, so comparing two lists also checks where the separators sit. The
// GList belongs to the menu and is not freed here.
std::vector<WebKitContextMenuAction> actions_of(WebKitContextMenu* menu) {
    std::vector<WebKitContextMenuAction> actions;
    for (GList* at = webkit_context_menu_get_items(menu); at; at = at->next) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(at->data);
        actions.push_back(webkit_context_menu_item_is_separator(item) ? WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION
                                                                       : webkit_context_menu_item_get_stock_action(item));
    }
    return actions;
}

// Any popup (a menu) showing in this process.
bool popup_showing() {
    // Only the list from gtk_window_list_toplevels is freed at the end. The windows in it hold no
    // extra reference.
    GList* windows = gtk_window_list_toplevels();
    bool showing = false;
    for (GList* at = windows; at; at = at->next) {
        GtkWindow* window = GTK_WINDOW(at->data);
        // Only popup windows that are mapped count, so a menu that was built but never shown does
        // not.
        if (gtk_window_get_window_type(window) == GTK_WINDOW_POPUP && gtk_widget_get_mapped(GTK_WIDGET(window))) {
            showing = true;
        }
    }
    g_list_free(windows);
    return showing;
}

class WindowTrustTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (HasFatalFailure()) return;
        // The title 'ours' is the baseline that expect_nothing_ran compares against. Setup stops
        // first if the base fixture already failed fatally.
        evaluate("document.title = 'ours'");
    }

    // Nothing of `hostile_script` took effect.
    void expect_nothing_ran(const Tripwire& wire, const std::string& what) {
        // The wait gives delayed effects, such as a fetch or a posted message, time to arrive
        // before anything is checked.
        run_for(std::chrono::milliseconds(600));
        EXPECT_EQ(evaluate("document.title"), "ours") << what;
        // The hostile script posts a click, so any event here means it ran.
        EXPECT_TRUE(events_.empty()) << what;
        EXPECT_FALSE(wire.touched()) << what;
        // The location is still about:blank and the host still reports loaded, so nothing
        // navigated the view away.
        EXPECT_EQ(evaluate("location.href"), "about:blank") << what;
        EXPECT_TRUE(host_->loaded()) << what;
    }

    // A right-click as the pointer gives it, on the element `selector`
    // shows; returns what the menu would hold after the host's handler,
    // or none when the host kept no menu at all.
    struct Menu {
        // This is set by the emission hook, which runs whether or not the host later drops the
        // menu.
        bool asked = false;                           // WebKit wanted a menu
        // This stays empty when the host's handler returned TRUE, because that stops the emission
        // before the handler connected below can run.
        std::optional<std::vector<WebKitContextMenuAction>> shown;  // what reached the screen
    };
    Menu right_click(const std::string& selector) {
        // The point is 4 px inside the element's left edge, at its vertical middle, rounded. For
        // example, "12,30" parses to x = 12 and y = 30.
        const std::string box = evaluate("(() => { const r = document.querySelector('" + selector +
                                         "').getBoundingClientRect(); return Math.round(r.left + 4) + ',' + "
                                         "Math.round(r.top + r.height / 2); })()");
        const int x = std::stoi(box.substr(0, box.find(',')));
        const int y = std::stoi(box.substr(box.find(',') + 1));

        Menu menu;
        const guint signal = g_signal_lookup("context-menu", WEBKIT_TYPE_WEB_VIEW);
        // An emission hook sees every "context-menu" emission on any web view, before any handler
        // runs. Returning TRUE keeps the hook installed until it is removed below.
        const gulong hook = g_signal_add_emission_hook(
            signal, 0,
            [](GSignalInvocationHint*, guint, const GValue*, gpointer asked) -> gboolean {
                *static_cast<bool*>(asked) = true;
                return TRUE;
            },
            &menu.asked, nullptr);
        // After the host's handler: the menu as it would show. Shown it is not.
        const gulong after = g_signal_connect(
            host_->web_view(), "context-menu",
            G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* items, GdkEvent*, WebKitHitTestResult*, gpointer out) {
                static_cast<Menu*>(out)->shown = actions_of(items);
                return TRUE;
            }),
            &menu);

        GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(host_->web_view()));
        GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
        // A press and then a release of button 3 arrive as the pointer would send them. The window
        // is referenced because freeing the event drops one reference, and the event carries the
        // seat's pointer as its device.
        for (const GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
            GdkEvent* event = gdk_event_new(type);
            event->button.window = GDK_WINDOW(g_object_ref(window));
            event->button.send_event = TRUE;
            event->button.time = GDK_CURRENT_TIME;
            event->button.x = x;
            event->button.y = y;
            event->button.button = 3;
            gdk_event_set_device(event, gdk_seat_get_pointer(seat));
            gtk_main_do_event(event);
            gdk_event_free(event);
        }
        run_until([&] { return menu.asked; }, std::chrono::seconds(5));
        // The extra wait lets any popup map, so a later popup_showing() check would catch it.
        run_for(std::chrono::milliseconds(200));
        // The hook and the handler both point at the local menu, so they must go before it is
        // returned, or a later right-click would write through a stale pointer.
        g_signal_remove_emission_hook(signal, hook);
        g_signal_handler_disconnect(host_->web_view(), after);
        return menu;
    }
};

// These actions open, save, navigate or inspect. The check runs alongside the exact comparison, so
// a new action of this kind fails the test either way.
bool opens_or_navigates(WebKitContextMenuAction action) {
    switch (action) {
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
        case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
        case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
        case WEBKIT_CONTEXT_MENU_ACTION_STOP:
        case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
            return true;
        default:
            return false;
    }
}

}  // namespace

TEST_F(WindowTrustTest, ThePageRunsNoScriptButItsOwn) {
    Tripwire wire;
    // Markup a service could hope to slip in, were texts ever markup: a
    // script element, an inline handler, a javascript: link clicked.
    host_->apply({element(1, "script"), text(2, hostile_script(wire)), insert(2, 1), insert(1, 0),
                  element(3, "img"), attribute(3, "src", "data:,x"), attribute(3, "onerror", hostile_script(wire)),
                  insert(3, 0), element(4, "svg"), attribute(4, "onload", hostile_script(wire)), insert(4, 0)});
    // The click on this link is the one event the page is allowed to report; its href must not
    // run.
    host_->apply(link(5, "javascript:" + hostile_script(wire), "下载"));
    evaluate("document.getElementById('link5').click()");
    // A click the page reports is one event; nothing else may come.
    ASSERT_TRUE(wait_for_events(1));
    // The click event is cleared so that expect_nothing_ran sees only what the hostile markup
    // might add.
    events_.clear();
    expect_nothing_ran(wire, "script in the document");

    // Neither eval nor a fetch of any kind, even from a script that runs.
    EXPECT_EQ(evaluate("(() => { try { eval('1'); return 'ran'; } catch (e) { return e.name; } })()"), "EvalError");
    EXPECT_EQ(evaluate("(() => { try { new Function('return 1')(); return 'ran'; } catch (e) { return e.name; } })()"),
              "EvalError");
    // Neither a fetch nor an image load may reach the tripwire, even from a script the test itself
    // evaluates.
    evaluate("fetch('" + wire.url("/fetched") + "').catch(() => {}); new Image().src = '" + wire.url("/image") + "'");
    run_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(wire.touched());

    // The host's own batches still apply, and styles as the console gives
    // them: a style element's text and style attributes.
    host_->apply({element(20, "p"), attribute(20, "style", "margin-top:7px"), text(21, "仍然可用"), insert(21, 20),
                  insert(20, 0), element(22, "style"), text(23, "#main > p { color: rgb(1, 2, 3); }"), insert(23, 22),
                  insert(22, 0)});
    // Text, style attributes and a style element's rules from the host's own patches still take
    // effect.
    EXPECT_EQ(evaluate("document.querySelector('#main > p').textContent"), "仍然可用");
    EXPECT_EQ(evaluate("getComputedStyle(document.querySelector('#main > p')).color"), "rgb(1, 2, 3)");
    EXPECT_EQ(evaluate("getComputedStyle(document.querySelector('#main > p')).marginTop"), "7px");
}

// "Open Link" in WebKit's menu loads the address into the web view.
TEST_F(WindowTrustTest, AJavascriptAddressLoadedIntoTheViewRunsNothing) {
    Tripwire wire;
    host_->apply({element(1, "p"), text(2, "原来的页面"), insert(2, 1), insert(1, 0)});
    // Variants with a leading space, mixed case and a leading tab are each loaded straight into
    // the view.
    for (const std::string prefix : {"javascript:", " javascript:", "JavaScript:", "\tjavascript:"}) {
        webkit_web_view_load_uri(host_->web_view(), (prefix + hostile_script(wire)).c_str());
        expect_nothing_ran(wire, "loaded " + prefix);
    }
    // The mount still holds the original paragraph, so no loaded address replaced or changed the
    // document.
    EXPECT_EQ(mount_html(), "<p>原来的页面</p>");
}

TEST_F(WindowTrustTest, TheMenuOnALinkCanNeitherOpenNorDownloadIt) {
    Tripwire wire;
    host_->apply(link(1, "javascript:" + hostile_script(wire), "脚本"));
    host_->apply(link(3, "file:///etc/hostname", "文件"));
    host_->apply(link(5, "https://example.org/console.zip", "下载"));
    for (const char* selector : {"#link1", "#link3", "#link5"}) {
        const Menu menu = right_click(selector);
        ASSERT_TRUE(menu.asked) << "WebKit never asked for a menu on " << selector;
        ASSERT_TRUE(menu.shown.has_value()) << selector;
        // What copies the address stays; nothing that opens, saves or goes.
        EXPECT_EQ(*menu.shown, std::vector{WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD}) << selector;
        for (const WebKitContextMenuAction action : *menu.shown) EXPECT_FALSE(opens_or_navigates(action));
    }
    EXPECT_FALSE(popup_showing());
    expect_nothing_ran(wire, "menus on links");
}

TEST_F(WindowTrustTest, NoMenuWhereNothingIsLeftToEditOrCopy) {
    host_->apply({element(1, "p"), attribute(1, "id", "plain"), text(2, "只是文字"), insert(2, 1), insert(1, 0)});
    const Menu menu = right_click("#plain");
    ASSERT_TRUE(menu.asked) << "WebKit never asked for a menu";
    // Back, forward, reload and the like were all there was: no menu at all.
    EXPECT_FALSE(menu.shown.has_value());
    EXPECT_FALSE(popup_showing());
}

// The cases call keep_text_editing_items directly on menus built from stock actions, without a web
// view.
TEST(ContextMenuItems, KeepWhatEditsOrCopiesTextWithSeparatorsBetween) {
    constexpr auto separator = WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;
    const struct {
        std::vector<WebKitContextMenuAction> given;
        std::vector<WebKitContextMenuAction> kept;
    } cases[] = {
        {{WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
          WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD},
         {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD}},
        {{WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, WEBKIT_CONTEXT_MENU_ACTION_STOP,
          WEBKIT_CONTEXT_MENU_ACTION_RELOAD, separator, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT},
         {}},
        {{WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, separator, WEBKIT_CONTEXT_MENU_ACTION_CUT,
          WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_DELETE, separator,
          WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, separator, WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS,
          WEBKIT_CONTEXT_MENU_ACTION_UNICODE},
         {WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, separator, WEBKIT_CONTEXT_MENU_ACTION_CUT,
          WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_DELETE, separator,
          WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, separator, WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS,
          WEBKIT_CONTEXT_MENU_ACTION_UNICODE}},
        // Separators with nothing kept on one side go, and two in a row become one.
        {{separator, WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_COPY, separator,
          WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK, separator, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
          separator, WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK},
         {WEBKIT_CONTEXT_MENU_ACTION_COPY, separator, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL}},
        {{WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD, WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD,
          WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_CONTROLS,
          WEBKIT_CONTEXT_MENU_ACTION_BOLD, WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU},
         {}},
    };
    for (const auto& c : cases) {
        WebKitContextMenu* menu = webkit_context_menu_new();
        for (const WebKitContextMenuAction action : c.given) {
            webkit_context_menu_append(menu, action == separator ? webkit_context_menu_item_new_separator()
                                                                 : webkit_context_menu_item_new_from_stock_action(action));
        }
        // The result is true only when something is kept. In the fourth case, the leading
        // separator and the open-image item go, COPY stays, the separators around the dropped
        // download-image item collapse into one before SELECT_ALL, and the trailing separator and
        // media items go, leaving COPY, separator, SELECT_ALL.
        EXPECT_EQ(keep_text_editing_items(menu), !c.kept.empty());
        EXPECT_EQ(actions_of(menu), c.kept);
        g_object_unref(menu);
    }
}

TEST_F(WindowTrustTest, DownloadsAreCancelledAndLoggedWithoutTheirQuery) {
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
    spdlog::default_logger()->sinks().push_back(sink);
    // WebKit saves into the download folder, or the home folder without one.
    const auto saved_anywhere = [] {
        const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
        return std::filesystem::exists(std::filesystem::path(g_get_home_dir()) / "hostname") ||
               (downloads && std::filesystem::exists(std::filesystem::path(downloads) / "hostname"));
    };
    // HOME points into the scratch folder set up by main, so a saved file could only land there.
    ASSERT_EQ(std::string(g_get_home_dir()), (scratch_dir() / "home").string());
    ASSERT_FALSE(saved_anywhere());

    struct Ended {
        bool failed = false;
        bool finished = false;
        GError* error = nullptr;
    } ended;
    // The query carries a token so the test can check that the log leaves it out.
    WebKitDownload* download = webkit_web_view_download_uri(host_->web_view(), "file:///etc/hostname?token=s3cret");
    // The GError belongs to the emission, so it is copied for checking after the wait.
    g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload*, GError* error, gpointer out) {
                         static_cast<Ended*>(out)->failed = true;
                         static_cast<Ended*>(out)->error = g_error_copy(error);
                     }),
                     &ended);
    g_signal_connect(download, "finished",
                     G_CALLBACK(+[](WebKitDownload*, gpointer out) { static_cast<Ended*>(out)->finished = true; }),
                     &ended);
    // WebKit emits "finished" after "failed", so waiting on it covers both outcomes.
    ASSERT_TRUE(run_until([&] { return ended.finished; }, std::chrono::seconds(10)));
    EXPECT_TRUE(ended.failed);
    if (ended.error) {
        // The download ends as cancelled, which is what the host's refusal produces.
        EXPECT_TRUE(g_error_matches(ended.error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
            << ended.error->message;
        g_error_free(ended.error);
    }
    EXPECT_EQ(webkit_download_get_destination(download), nullptr);
    // This wait gives a late write to disk time to show up.
    run_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(saved_anywhere());
    // ended lives on the stack, so its handlers are disconnected before the download is released.
    g_signal_handlers_disconnect_by_data(download, &ended);
    g_object_unref(download);

    spdlog::default_logger()->sinks().pop_back();
    std::string logged;
    for (const std::string& line : sink->last_formatted()) logged += line;
    EXPECT_NE(logged.find("download of \"file:///etc/hostname\" refused"), std::string::npos) << logged;
    // The refused address is logged without its query, so the token never appears.
    EXPECT_EQ(logged.find("s3cret"), std::string::npos) << logged;
    EXPECT_TRUE(host_->loaded());
}
