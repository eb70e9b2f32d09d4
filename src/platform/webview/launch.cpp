#include "platform/webview/launch.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <spdlog/spdlog.h>

#include <csignal>
#include <cstdlib>
#include <memory>

#include "platform/reactive/runtime.hpp"
#include "platform/webview/app_identity.hpp"
#include "platform/webview/gtk_executor.hpp"
#include "platform/webview/webkit_tuning.hpp"
#include "platform/webview/window_host.hpp"

namespace orvan::webview {
namespace {

// Runs on the main loop, not in the signal handler: ends it as closing the
// window does.
gboolean quit_on_signal(gpointer name) {
    spdlog::info("{} received, closing the window", static_cast<const char*>(name));
    gtk_main_quit();
    return G_SOURCE_CONTINUE;
}

}  // namespace

void launch(std::function<reactive::Node()> root) {
    tune_webkit_environment();
    const std::string name = executable_name();
    g_set_prgname(name.c_str());
    if (!gtk_init_check(nullptr, nullptr)) {
        spdlog::error("cannot open the display");
        std::exit(1);
    }

    // Never destroyed: work on the pool's threads may still post to it while
    // the process ends.
    auto* executor = new GtkExecutor();

    const guint on_terminate = g_unix_signal_add(SIGTERM, quit_on_signal, const_cast<char*>("SIGTERM"));
    const guint on_interrupt = g_unix_signal_add(SIGINT, quit_on_signal, const_cast<char*>("SIGINT"));

    std::unique_ptr<WindowHost> host;
    std::unique_ptr<reactive::Runtime> runtime;
    // The window comes with the loop's first turn.
    executor->post([&] {
        host = std::make_unique<WindowHost>(default_window_options());
        host->on_loaded([&] {
            runtime = std::make_unique<reactive::Runtime>(*host, std::move(root));
            runtime->mount();
        });
        host->on_event([&](const reactive::HostEvent& event) {
            if (runtime) runtime->dispatch(event);
        });
        host->on_document_lost([&] { return runtime ? runtime->current_document() : reactive::PatchList{}; });
        host->on_closed([] { gtk_main_quit(); });
    });
    gtk_main();
    // A second signal during the teardown ends the process as it would by default.
    g_source_remove(on_terminate);
    g_source_remove(on_interrupt);

    // Components (and the tasks they own) go before the host they render into.
    runtime.reset();
    host.reset();
    spdlog::info("window closed, components torn down");
    std::exit(0);
}

}  // namespace orvan::webview
