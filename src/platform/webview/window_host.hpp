// The window host: a GTK window holding the web view that shows the
// console's document, and the bridge between that document and the
// reactive runtime.
//
//   WindowHost host(default_window_options());   // after gtk_init, on the main thread
//   host.on_loaded([&] { runtime.mount(); });
//   host.on_event([&](const HostEvent& e) { runtime.dispatch(e); });
//   host.on_document_lost([&] { return runtime.current_document(); });
//   host.on_closed([] { gtk_main_quit(); });
//   gtk_main();
//
// The web view only ever shows the bootstrap page: link clicks are reported
// as events, and any other navigation or new window is refused. When WebKit's
// content process ends (a crash, out of memory), the host loads the page
// again and rebuilds the document from the runtime's tree: the components
// keep their state and never notice. A page that keeps dying unused is not
// loaded again: a notice takes the web view's place, with a button that
// tries once more.
//
// Nothing in the document acts on its own: the page's policy lets only its
// script run, the context menu keeps only what edits or copies text, and
// every download is cancelled.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/reactive/host.hpp"
#include "platform/webview/app_identity.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;

namespace orvan::webview {

struct WindowOptions {
    std::string title;
    int width = 1024;
    int height = 768;
    WebFolders folders;
};

// The executable's name as title, 1024x768, the per-user web folders.
[[nodiscard]] WindowOptions default_window_options();

class WindowHost final : public reactive::Host {
public:
    // Creates and shows the window and starts loading the bootstrap page.
    // Needs GTK initialised; call on the main thread.
    explicit WindowHost(const WindowOptions& options);
    ~WindowHost() override;
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // Set these before the main loop runs. `loaded` runs once, when the page
    // has first loaded and any batches kept until then have been sent to it;
    // `event` for every event the page reports, none before it has loaded;
    // `closed` when the user closes the window (the host is then windowless,
    // loaded or not).
    void on_loaded(std::move_only_function<void()> loaded);
    void on_event(std::move_only_function<void(const reactive::HostEvent&)> event);
    void on_closed(std::move_only_function<void()> closed);
    // Called when the content process ended after the page had loaded:
    // returns the patches that build the document as it stood, into an empty
    // mount element (Runtime::current_document()). They go to the reloaded
    // page first, ahead of the batches that arrive meanwhile. Without it the
    // page comes back empty.
    void on_document_lost(std::move_only_function<reactive::PatchList()> current_document);

    // One script per batch. Batches that arrive before the page has loaded
    // (first or again) are kept and applied, in order, once it has; after
    // the window is gone, or the host has given up on the page, they are
    // dropped.
    void apply(const reactive::PatchList& patches) override;

    // Opens http and https addresses in the default browser; other schemes
    // are ignored with a warning.
    void open_external(const std::string& href) override;

    // True while the page is ready for patches (false while it loads again).
    [[nodiscard]] bool loaded() const { return loaded_; }
    // The page was lost this many times in a row with no event from it in
    // between; the host stops loading it again at this count.
    static constexpr int kLossesWithoutUse = 3;
    [[nodiscard]] bool given_up() const { return given_up_; }
    // What the window shows in the web view's place once the host gave up.
    static constexpr const char* kGaveUpNotice =
        "显示页面的进程连续 3 次意外结束，已停止自动重新加载。";
    static constexpr const char* kGaveUpNoticeEnglish =
        "The process that shows the page ended unexpectedly 3 times in a row; the page is no longer reloaded "
        "on its own.";
    static constexpr const char* kReloadButton = "重新加载 Reload";
    // Loads the page again with the document rebuilt, as after a single
    // loss, and starts the count of losses anew (the notice's button).
    void try_again();
    // The notice, shown only once the host gave up; its button.
    [[nodiscard]] GtkWidget* notice() const { return notice_; }
    [[nodiscard]] GtkWidget* reload_button() const { return reload_button_; }
    // Null once the window is gone.
    [[nodiscard]] WebKitWebView* web_view() const { return web_view_; }
    [[nodiscard]] GtkWidget* window() const { return window_; }

private:
    void evaluate(const std::string& script);
    void load_page();
    void page_loaded();
    void page_lost(const char* why);
    // The runtime's whole document, first in line for the page that loads next.
    void queue_current_document();
    void page_message(const std::string& json);
    void window_destroyed();
    void disconnect_web_view();
    GtkWidget* make_notice();

    // GTK signal handlers.
    struct Signals;

    GtkWidget* window_ = nullptr;
    WebKitWebView* web_view_ = nullptr;
    GtkWidget* notice_ = nullptr;
    GtkWidget* reload_button_ = nullptr;
    bool loaded_ = false;
    bool loaded_once_ = false;
    bool given_up_ = false;
    int losses_without_use_ = 0;
    bool bootstrap_pending_ = true;
    bool first_batch_applied_ = false;
    std::vector<std::string> waiting_scripts_;  // patch_script()'s, in order
    std::move_only_function<void()> loaded_handler_;
    std::move_only_function<void(const reactive::HostEvent&)> event_handler_;
    std::move_only_function<void()> closed_handler_;
    std::move_only_function<reactive::PatchList()> document_lost_handler_;
};

}  // namespace orvan::webview
