// WebKit settings that only the environment reaches, set for this process
// and kept from the programs it starts (the default browser), and the web
// view's settings that go with them.
//
//   tune_webkit_environment();          // first thing, before any thread or web view
//   ...
//   keep_tuning_from(launch_context);   // when starting another program
//   WebKitSettings* settings = new_web_view_settings();
#pragma once

typedef struct _GAppLaunchContext GAppLaunchContext;
typedef struct _WebKitSettings WebKitSettings;

namespace orvan::webview {

// With software rendering (hardware acceleration policy "never") neither
// WebKit's DMA-BUF renderer nor GTK's OpenGL has anything to do; turning
// them off spares the window process the GPU device setup and the GLX probe
// at start-up, and it keeps EGL's drivers (Mesa, LLVM) out of the window
// process; only the content process loads them (webkit_tuning.cpp has the
// figures). A value the user set is left alone.
void tune_webkit_environment();

// Undoes, for a program started through `context`, what tune_webkit_environment() set.
void keep_tuning_from(GAppLaunchContext* context);

// The web view's settings the tuning above goes with (software rendering
// among them); a new reference the caller owns.
[[nodiscard]] WebKitSettings* new_web_view_settings();

}  // namespace orvan::webview
