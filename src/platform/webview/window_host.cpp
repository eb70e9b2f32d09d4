/*
 * Hosts the console in a GTK window holding a WebKit view and a hidden notice. Patch batches go
 * into the page as scripts, and page messages come back as host events. The nested Signals struct
 * turns GObject callbacks into calls on private methods. Batches wait in waiting_scripts_ until
 * the bootstrap page finishes loading. When the content process dies, the runtime's current
 * document is queued and the page is reloaded. This repeats until kLossesWithoutUse losses in a
 * row happen with no page message between them; then the notice replaces the view until Reload is
 * clicked. Destroying the window disconnects everything and nulls the pointers, so later calls do
 * nothing.
 */
#include "platform/webview/window_host.hpp"

#include <gtk/gtk.h>
#include <malloc.h>
#include <spdlog/spdlog.h>
#include <webkit2/webkit2.h>

#include "platform/webview/bootstrap_page.hpp"
#include "platform/webview/bridge_messages.hpp"
#include "platform/webview/browser_link.hpp"
#include "platform/webview/context_menu.hpp"
#include "platform/webview/startup_trace.hpp"
#include "platform/webview/webkit_tuning.hpp"

namespace orvan::webview {

namespace {

// What the evaluated callback is told about its batch.
constexpr int kFirstBatch = 1;
// These are bit values that evaluate() ORs into one int, which rides to the callback as its user
// data. A large first batch with tracing on carries 3.
constexpr int kLargeBatch = 2;
// Below this a batch's copies fit in memory glibc reuses at once; trimming
// costs a walk of the heap.
constexpr std::size_t kLargeBatchBytes = 256 * 1024;

}  // namespace

WindowOptions default_window_options() {
    return WindowOptions{.title = executable_name(), .width = 1024, .height = 768, .folders = web_folders()};
}

// Nested so its static trampolines can reach WindowHost's private members. Most of them receive
// the host as user data; evaluated receives the batch flags instead.
struct WindowHost::Signals {
    static void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
        // Only LOAD_FINISHED matters here; page_loaded() itself ignores repeats while loaded_ is
        // set.
        if (event == WEBKIT_LOAD_FINISHED) static_cast<WindowHost*>(self)->page_loaded();
    }

    static gboolean load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
        spdlog::error("web view could not load {}: {}", uri ? uri : "", error ? error->message : "unknown error");
        return FALSE;
    }

    static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer self) {
        auto* host = static_cast<WindowHost*>(self);
        // Responses to navigations that were allowed go on to WebKit's default handling.
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
            auto* action = webkit_navigation_policy_decision_get_navigation_action(
                WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            // bootstrap_pending_ is set by load_page() and cleared here, so each load admits
            // exactly one request to kBootstrapUri. A later navigation by the page, even to that
            // same address, is ignored.
            if (host->bootstrap_pending_ && uri && std::string_view(uri) == kBootstrapUri) {
                host->bootstrap_pending_ = false;
                webkit_policy_decision_use(decision);
                return TRUE;
            }
            spdlog::warn("web view navigation to {:?} refused", uri ? uri : "");
        } else {
            spdlog::warn("web view new window refused");
        }
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    static void web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
        // Any other reason keeps the default text "ended on request".
        const char* why = "ended on request";
        if (reason == WEBKIT_WEB_PROCESS_CRASHED) why = "crashed";
        if (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT) why = "out of memory";
        static_cast<WindowHost*>(self)->page_lost(why);
    }

    static void script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        // Only text messages are read. The string from jsc_value_to_string is copied and then
        // freed before it is parsed.
        if (!jsc_value_is_string(value)) {
            spdlog::warn("web view sent a message that is not text");
            return;
        }
        gchar* text = jsc_value_to_string(value);
        std::string json(text ? text : "");
        g_free(text);
        static_cast<WindowHost*>(self)->page_message(json);
    }

    static void evaluated(GObject* view, GAsyncResult* result, gpointer flags) {
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
        const int sent = GPOINTER_TO_INT(flags);
        // The copies of a large batch on its way out are freed by now; glibc
        // would keep their pages (tens of MB after a long list) for later.
        if (sent & kLargeBatch) malloc_trim(0);
        if (!value) {
            // A batch can carry what was typed (a password, an API key) and WebKit
            // may quote the script in its message: log only the error's kind.
            if (error) {
                spdlog::error("web view could not apply patches: {} error {}", g_quark_to_string(error->domain),
                              error->code);
            } else {
                spdlog::error("web view could not apply patches");
            }
            g_clear_error(&error);
            return;
        }
        g_object_unref(value);
        // The first-patch mark is printed only when that batch applied without error.
        if (sent & kFirstBatch) trace_startup("first patch applied");
    }

    static gboolean context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                 gpointer) {
        // TRUE: nothing to show, so no menu at all.
        return keep_text_editing_items(menu) ? FALSE : TRUE;
    }

    static void download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
        const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
        // address_for_log strips the query, the fragment and any credentials before the address
        // reaches the log.
        spdlog::warn("web view download of {:?} refused", address_for_log(uri ? uri : ""));
        webkit_download_cancel(download);
    }

    static void reload_clicked(GtkButton*, gpointer self) { static_cast<WindowHost*>(self)->try_again(); }

    static void destroyed(GtkWidget*, gpointer self) { static_cast<WindowHost*>(self)->window_destroyed(); }
};

WindowHost::WindowHost(const WindowOptions& options) {
    const std::string data_dir = options.folders.data.string();
    const std::string cache_dir = options.folders.cache.string();
    WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
    g_object_unref(data_manager);
    // One page built from a string, no resources: no memory cache is worth its keep.
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

    WebKitUserContentManager* content_manager = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(content_manager, kMessageHandlerName);
    // The detailed signal name limits this connection to messages posted to kMessageHandlerName.
    g_signal_connect(content_manager, (std::string("script-message-received::") + kMessageHandlerName).c_str(),
                     G_CALLBACK(Signals::script_message), this);

    WebKitSettings* settings = new_web_view_settings();

    web_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,                //
                                             "web-context", context,               //
                                             "user-content-manager", content_manager,  //
                                             "settings", settings,                 //
                                             nullptr));
    g_object_unref(settings);
    g_object_unref(content_manager);
    g_object_unref(context);

    g_signal_connect(web_view_, "load-changed", G_CALLBACK(Signals::load_changed), this);
    g_signal_connect(web_view_, "load-failed", G_CALLBACK(Signals::load_failed), this);
    g_signal_connect(web_view_, "decide-policy", G_CALLBACK(Signals::decide_policy), this);
    g_signal_connect(web_view_, "web-process-terminated", G_CALLBACK(Signals::web_process_terminated), this);
    g_signal_connect(web_view_, "context-menu", G_CALLBACK(Signals::context_menu), this);
    // Downloads are raised on the web context, not on the view, so the handler is attached there.
    g_signal_connect(webkit_web_view_get_context(web_view_), "download-started",
                     G_CALLBACK(Signals::download_started), this);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), options.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), options.width, options.height);
    GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(content), GTK_WIDGET(web_view_), TRUE, TRUE, 0);
    // The notice sits beside the view in the same box, and both expand. Only one of them is
    // visible at a time.
    notice_ = make_notice();
    gtk_box_pack_start(GTK_BOX(content), notice_, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window_), content);
    g_signal_connect(window_, "destroy", G_CALLBACK(Signals::destroyed), this);

    load_page();
    // show_all would show the notice too, so it is hidden again right after.
    gtk_widget_show_all(window_);
    gtk_widget_hide(notice_);
}

GtkWidget* WindowHost::make_notice() {
    // Plain labels, not markup. The page is gone, so this is GTK's own.
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
    for (const char* line : {kGaveUpNotice, kGaveUpNoticeEnglish}) {
        GtkWidget* label = gtk_label_new(line);
        gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
        gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
        gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
        gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 0);
    }
    reload_button_ = gtk_button_new_with_label(kReloadButton);
    gtk_widget_set_halign(reload_button_, GTK_ALIGN_CENTER);
    g_signal_connect(reload_button_, "clicked", G_CALLBACK(Signals::reload_clicked), this);
    gtk_box_pack_start(GTK_BOX(box), reload_button_, FALSE, FALSE, 0);
    return box;
}

WindowHost::~WindowHost() {
    // After window_destroyed() there is nothing left to tear down.
    if (!window_) return;
    // The destroy handler is disconnected first, so destroying the window here never runs
    // window_destroyed() or the closed handler.
    g_signal_handlers_disconnect_by_data(window_, this);
    disconnect_web_view();
    gtk_widget_destroy(window_);
}

void WindowHost::disconnect_web_view() {
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(web_view_), this);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_context(web_view_), this);
    g_signal_handlers_disconnect_by_data(web_view_, this);
}

void WindowHost::on_loaded(std::move_only_function<void()> loaded) { loaded_handler_ = std::move(loaded); }

void WindowHost::on_event(std::move_only_function<void(const reactive::HostEvent&)> event) {
    event_handler_ = std::move(event);
}

void WindowHost::on_closed(std::move_only_function<void()> closed) { closed_handler_ = std::move(closed); }

void WindowHost::on_document_lost(std::move_only_function<reactive::PatchList()> current_document) {
    document_lost_handler_ = std::move(current_document);
}

void WindowHost::apply(const reactive::PatchList& patches) {
    // Batches are dropped once the window is gone or after giving up. Before the page has loaded,
    // they queue in arrival order.
    if (patches.empty() || !web_view_ || given_up_) return;
    std::string script = patch_script(patches);
    if (!loaded_) {
        waiting_scripts_.push_back(std::move(script));
        return;
    }
    evaluate(script);
}

void WindowHost::evaluate(const std::string& script) {
    // first_batch_applied_ is set on the first batch whether or not tracing is on.
    const bool first = !first_batch_applied_;
    first_batch_applied_ = true;
    // For example, a first 300 KB batch with tracing on gives 300 × 1024 ≥ 262144, so the flags
    // are kFirstBatch | kLargeBatch, which is 3.
    const int flags = (first && startup_trace_enabled() ? kFirstBatch : 0) |
                      (script.size() >= kLargeBatchBytes ? kLargeBatch : 0);
    webkit_web_view_evaluate_javascript(web_view_, script.data(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, Signals::evaluated, GINT_TO_POINTER(flags));
}

void WindowHost::open_external(const std::string& href) { open_in_browser(href); }

void WindowHost::load_page() {
    bootstrap_pending_ = true;
    // The view is converted to a std::string to get a null-terminated buffer for WebKit.
    webkit_web_view_load_html(web_view_, std::string(bootstrap_page()).c_str(), kBootstrapUri);
}

void WindowHost::page_loaded() {
    if (loaded_ || given_up_) return;
    loaded_ = true;
    // Queued scripts run in queue order. After a reload, the document queued by page_lost or
    // try_again comes first, and later batches follow it.
    for (const std::string& script : waiting_scripts_) evaluate(script);
    waiting_scripts_.clear();
    // The loaded handler runs only on the first load. Later loads rebuild the document from the
    // queued scripts instead of mounting again.
    if (loaded_once_) {
        spdlog::info("web view page loaded again, document rebuilt");
        return;
    }
    loaded_once_ = true;
    trace_startup("page loaded");
    if (loaded_handler_) loaded_handler_();
}

void WindowHost::page_lost(const char* why) {
    spdlog::error("web view content process ended ({})", why);
    if (!web_view_ || given_up_) return;
    // A page that dies again before anyone uses it (a document too big for
    // memory) would otherwise be reloaded for ever.
    if (++losses_without_use_ >= kLossesWithoutUse) {
        spdlog::error("web view content process ended {} times in a row without the page being used; "
                      "not loading it again",
                      losses_without_use_);
        given_up_ = true;
        // Clearing loaded_ makes the load after try_again() go through page_loaded() again and run
        // the queue.
        loaded_ = false;
        waiting_scripts_.clear();
        // A frozen last frame would look like a console that hangs.
        gtk_widget_hide(GTK_WIDGET(web_view_));
        gtk_widget_show(notice_);
        return;
    }
    // If the page was still loading, loaded_ is already false and the waiting scripts are kept as
    // they are.
    if (loaded_) {
        // What was sent went with the process. The runtime's tree is the
        // document; later batches queue behind it. Scripts only wait while
        // the page loads, so none are waiting now.
        loaded_ = false;
        queue_current_document();
    }
    // Lost while loading: the waiting batches still build the document from
    // an empty page.
    load_page();
}

void WindowHost::try_again() {
    // Acts only while the notice is showing, that is, after giving up.
    if (!web_view_ || !given_up_) return;
    spdlog::info("web view page loaded again on request");
    given_up_ = false;
    losses_without_use_ = 0;
    gtk_widget_hide(notice_);
    gtk_widget_show(GTK_WIDGET(web_view_));
    // Batches went nowhere while the notice showed: the runtime's tree is
    // the document.
    queue_current_document();
    load_page();
}

void WindowHost::queue_current_document() {
    if (!document_lost_handler_) return;
    reactive::PatchList document = document_lost_handler_();
    // An empty document queues nothing, and the page then starts blank.
    if (!document.empty()) waiting_scripts_.push_back(patch_script(document));
}

void WindowHost::page_message(const std::string& json) {
    auto event = parse_host_event(json);
    if (!event) {
        spdlog::warn("web view sent an event that could not be read: {}", event.error());
        return;
    }
    // Any readable event counts as use of the page and resets the loss count.
    losses_without_use_ = 0;
    if (event_handler_) event_handler_(*event);
}

void WindowHost::window_destroyed() {
    // The web view goes with the window; nothing it still sends reaches us.
    disconnect_web_view();
    window_ = nullptr;
    web_view_ = nullptr;
    notice_ = nullptr;
    reload_button_ = nullptr;
    waiting_scripts_.clear();
    // The closed handler runs last, with every pointer already null, so an apply() it triggers
    // does nothing.
    if (closed_handler_) closed_handler_();
}

}  // namespace orvan::webview
