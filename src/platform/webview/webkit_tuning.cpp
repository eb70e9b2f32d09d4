#include "platform/webview/webkit_tuning.hpp"

#include <gio/gio.h>

#include <array>
#include <atomic>

namespace orvan::webview {
namespace {

struct Tuning {
    const char* name;
    const char* value;
};

// With software rendering (hardware acceleration policy "never"):
// - WebKit's DMA-BUF renderer has nothing to do; off, the window process
//   skips the GPU device setup before the content process starts (about
//   5 MB and 20 ms here);
// - GTK's own OpenGL is never used by the window (no GL area, and the web
//   view draws from shared memory); off, GDK skips loading and probing GLX
//   at start-up (about 60 to 90 ms here, on the path to the first request).
constexpr std::array kTunings{
    Tuning{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
    Tuning{"GDK_GL", "disable"},
};
std::array<std::atomic<bool>, kTunings.size()> set_by_us{};

}  // namespace

void tune_webkit_environment() {
    for (std::size_t i = 0; i < kTunings.size(); ++i) {
        if (g_getenv(kTunings[i].name) != nullptr) continue;
        g_setenv(kTunings[i].name, kTunings[i].value, FALSE);
        set_by_us[i] = true;
    }
}

void keep_tuning_from(GAppLaunchContext* context) {
    for (std::size_t i = 0; i < kTunings.size(); ++i) {
        if (set_by_us[i]) g_app_launch_context_unsetenv(context, kTunings[i].name);
    }
}

}  // namespace orvan::webview
