// Loaded into the console with LD_PRELOAD by the start-up benchmark, so that
// it sees when the dashboard's tiles stand painted with the service's values
// in them. After each patch batch the host sends, it sends a check of its
// own (scripts run in the page in the order they were sent): once the page's
// text holds ORVAN_BENCH_PAINTED_TEXT, the check waits for the next
// animation frame and the task after it (that frame's layout and paint have
// run) and then prints, once, on standard error with the wall clock as the
// window host's start-up marks do:
//
//   orvan bench: text painted (clock 1718000000.123456)
//
// It removes itself from LD_PRELOAD so that WebKit's helpers start without it.
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Evaluate = void (*)(WebKitWebView*, const char*, gssize, const char*, const char*, GCancellable*,
                          GAsyncReadyCallback, gpointer);

// Resolves true once the text is shown and painted, false while it is not there.
constexpr const char* kCheck =
    "if (!document.body.textContent.includes(text)) return false;"
    "await new Promise(done => requestAnimationFrame(() => setTimeout(done, 0)));"
    "return true;";

bool painted = false;

double wall_clock_seconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void checked(GObject* view, GAsyncResult* result, gpointer) {
    const double now = wall_clock_seconds();
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (!value) {
        g_clear_error(&error);
        return;
    }
    const bool shown = jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
    g_object_unref(value);
    if (!shown || painted) return;
    painted = true;
    // One write, so that the console's own output never splits the line.
    char line[96];
    const int length = std::snprintf(line, sizeof line, "orvan bench: text painted (clock %.6f)\n", now);
    if (length > 0) (void)::write(STDERR_FILENO, line, static_cast<std::size_t>(length));
}

__attribute__((constructor)) void install() { ::unsetenv("LD_PRELOAD"); }

}  // namespace

extern "C" void webkit_web_view_evaluate_javascript(WebKitWebView* view, const char* script, gssize length,
                                                    const char* world_name, const char* source_uri,
                                                    GCancellable* cancellable, GAsyncReadyCallback callback,
                                                    gpointer user_data) {
    static const auto real = reinterpret_cast<Evaluate>(dlsym(RTLD_NEXT, "webkit_web_view_evaluate_javascript"));
    real(view, script, length, world_name, source_uri, cancellable, callback, user_data);
    static const char* text = std::getenv("ORVAN_BENCH_PAINTED_TEXT");
    if (painted || !text || !*text) return;
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "text", "s", text);
    webkit_web_view_call_async_javascript_function(view, kCheck, -1, g_variant_dict_end(&arguments), nullptr, nullptr,
                                                   nullptr, checked, nullptr);
}
