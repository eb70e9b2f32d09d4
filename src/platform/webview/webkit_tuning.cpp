#include "platform/webview/webkit_tuning.hpp"

#include <gio/gio.h>

#include <atomic>

namespace orvan::webview {
namespace {

constexpr const char* kDmabufRenderer = "WEBKIT_DISABLE_DMABUF_RENDERER";
std::atomic<bool> set_by_us{false};

}  // namespace

void tune_webkit_environment() {
    if (g_getenv(kDmabufRenderer) != nullptr) return;
    g_setenv(kDmabufRenderer, "1", FALSE);
    set_by_us = true;
}

void keep_tuning_from(GAppLaunchContext* context) {
    if (set_by_us) g_app_launch_context_unsetenv(context, kDmabufRenderer);
}

}  // namespace orvan::webview
