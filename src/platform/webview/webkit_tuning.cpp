#include "platform/webview/webkit_tuning.hpp"

#include <dlfcn.h>
#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <array>
#include <atomic>
#include <cstring>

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

constexpr const char* kEglVendorFiles = "__EGL_VENDOR_LIBRARY_FILENAMES";
constexpr const char* kEglVendorDirs = "__EGL_VENDOR_LIBRARY_DIRS";

// WebKit opens an EGL display in the window process as it starts the content
// process, although with the DMA-BUF renderer off nothing there draws with
// it; Mesa's software driver and LLVM come with it (here about 17 MB of the
// tree's PSS, 10 MB of it private, and 50 ms before the first request). The
// content process cannot do without its own display (WebKit aborts), so the
// window process alone is kept from EGL's drivers: the EGL dispatcher reads
// its list of drivers once, at its first call, which is made here with an
// empty list; the variable is gone again before any process starts. Drivers
// the user chose, or a DMA-BUF renderer the user turned on, are left alone.
void keep_egl_drivers_from_window_process() {
    const char* dmabuf_off = g_getenv("WEBKIT_DISABLE_DMABUF_RENDERER");
    if (dmabuf_off == nullptr || std::strcmp(dmabuf_off, "1") != 0) return;
    if (g_getenv(kEglVendorFiles) != nullptr || g_getenv(kEglVendorDirs) != nullptr) return;
    // WebKit's own dependencies have loaded the dispatcher already.
    void* egl = dlopen("libEGL.so.1", RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
    if (egl == nullptr) return;
    using QueryString = const char* (*)(void* display, int name);
    const auto query = reinterpret_cast<QueryString>(dlsym(egl, "eglQueryString"));
    if (query != nullptr) {
        constexpr int kEglExtensions = 0x3055;
        g_setenv(kEglVendorFiles, "", TRUE);
        (void)query(nullptr, kEglExtensions);  // EGL_NO_DISPLAY: the client extensions of every driver
        g_unsetenv(kEglVendorFiles);
    }
    dlclose(egl);
}

}  // namespace

void tune_webkit_environment() {
    for (std::size_t i = 0; i < kTunings.size(); ++i) {
        if (g_getenv(kTunings[i].name) != nullptr) continue;
        g_setenv(kTunings[i].name, kTunings[i].value, FALSE);
        set_by_us[i] = true;
    }
    keep_egl_drivers_from_window_process();
}

void keep_tuning_from(GAppLaunchContext* context) {
    for (std::size_t i = 0; i < kTunings.size(); ++i) {
        if (set_by_us[i]) g_app_launch_context_unsetenv(context, kTunings[i].name);
    }
}

WebKitSettings* new_web_view_settings() {
    // A plain document looks the same rendered in software, and the window
    // starts faster and smaller without accelerated compositing (measured
    // here: about 190 MB instead of 260 MB over the three processes). A
    // single page that never navigates needs no page cache.
    return webkit_settings_new_with_settings(
        "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER,  //
        "enable-page-cache", FALSE,                                                 //
        "enable-developer-extras", FALSE,                                           //
        nullptr);
}

}  // namespace orvan::webview
