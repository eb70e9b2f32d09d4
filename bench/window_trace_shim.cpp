// Loaded into the console with LD_PRELOAD by the window benchmarks, so that
// they see what the window host only traces for its first batch. It wraps
// two of WebKit's calls the host makes and two of libcurl's, and prints, on
// standard error with the monotonic clock (steady_clock in the benchmark):
//
//   orvan bench: event 1234.567890                       a message from the page reached the host
//   orvan bench: batch sent 5120 bytes 1234.568000       a patch batch handed to the web view (its script)
//   orvan bench: batch applied 5120 bytes 1234.570100    that batch ran in the page
//   orvan bench: request started 1234.568100             a transfer handed to libcurl (a worker)
//   orvan bench: answer received 1234.569000             a transfer done, its body read
//   orvan bench: result {"nonce":3,...}                  the answer to SIGUSR2
//   CONSOLE LOG orvan bench: script 1.20 ms, frame 9.80 ms
//
// The last comes from the page, with ORVAN_BENCH_PAGE_TIMING=1: scripts
// before and after each batch time its run and the start of the next frame,
// and the web view is told to write console messages to standard output.
//
// On SIGUSR2 (JavaScriptCore takes SIGUSR1 for its collector) it evaluates
// the script in the file named by ORVAN_BENCH_SCRIPT and prints its result:
// the benchmark asks where a sidebar link is and what the page shows.
// It removes itself from LD_PRELOAD so that WebKit's helpers start without it.
#include <curl/curl.h>
#include <dlfcn.h>
#include <glib-unix.h>
#include <time.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using Evaluate = void (*)(WebKitWebView*, const char*, gssize, const char*, const char*, GCancellable*,
                          GAsyncReadyCallback, gpointer);
using GetJsValue = JSCValue* (*)(WebKitJavascriptResult*);
using AddHandle = CURLMcode (*)(CURLM*, CURL*);
using InfoRead = CURLMsg* (*)(CURLM*, int*);

double monotonic_seconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// One write per line, so that the console's own output never splits it.
void mark(const char* format, ...) {
    std::string line = "orvan bench: ";
    va_list arguments;
    va_start(arguments, format);
    char* text = g_strdup_vprintf(format, arguments);
    va_end(arguments);
    line += text;
    g_free(text);
    line += '\n';
    for (std::size_t done = 0; done < line.size();) {
        const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
}

Evaluate real_evaluate() {
    static const auto function = reinterpret_cast<Evaluate>(dlsym(RTLD_NEXT, "webkit_web_view_evaluate_javascript"));
    return function;
}

// The host's one web view, remembered from its batches; cleared when it goes.
WebKitWebView* web_view = nullptr;

struct PendingBatch {
    GAsyncReadyCallback callback;
    gpointer user_data;
    gssize bytes;
};

// Around each batch, as scripts of their own: the batch must stay exactly
// the host's call (JavaScriptCore reads a script of the form f(<JSON>) with
// its JSON parser; anything added to it makes a large batch many times
// slower), so the page's clock is read before it and after it, and again at
// the next animation frame.
constexpr const char* kBeforeBatch = "window.__orvanBenchStart = performance.now();";
constexpr const char* kAfterBatch =
    "(() => { const start = window.__orvanBenchStart; const ran = performance.now() - start;"
    " requestAnimationFrame(() => console.log('orvan bench: script ' + ran.toFixed(2) + ' ms, frame ' +"
    " (performance.now() - start).toFixed(2) + ' ms')); })();";

bool page_timing() {
    static const bool on = [] {
        const char* value = std::getenv("ORVAN_BENCH_PAGE_TIMING");
        return value && std::string_view(value) == "1";
    }();
    return on;
}

void batch_applied(GObject* source, GAsyncResult* result, gpointer data) {
    const double now = monotonic_seconds();
    auto* pending = static_cast<PendingBatch*>(data);
    mark("batch applied %zd bytes %.6f", pending->bytes, now);
    if (pending->callback) pending->callback(source, result, pending->user_data);
    delete pending;
}

void script_answered(GObject* source, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (!value) {
        mark("result {\"error\":\"%s\"}", error ? error->message : "unknown");
        g_clear_error(&error);
        return;
    }
    char* text = jsc_value_to_string(value);
    mark("result %s", text ? text : "");
    g_free(text);
    g_object_unref(value);
}

gboolean run_script(gpointer) {
    const char* path = std::getenv("ORVAN_BENCH_SCRIPT");
    char* script = nullptr;
    if (!web_view || !path || !g_file_get_contents(path, &script, nullptr, nullptr)) {
        mark("result {\"error\":\"no web view or no script\"}");
        return G_SOURCE_CONTINUE;
    }
    real_evaluate()(web_view, script, -1, nullptr, nullptr, nullptr, script_answered, nullptr);
    g_free(script);
    return G_SOURCE_CONTINUE;
}

__attribute__((constructor)) void install() {
    ::unsetenv("LD_PRELOAD");
    g_unix_signal_add(SIGUSR2, run_script, nullptr);
}

}  // namespace

extern "C" {

// The host hands each batch to the page as one script.
void webkit_web_view_evaluate_javascript(WebKitWebView* view, const char* script, gssize length,
                                         const char* world_name, const char* source_uri, GCancellable* cancellable,
                                         GAsyncReadyCallback callback, gpointer user_data) {
    if (web_view != view) {
        if (web_view) g_object_remove_weak_pointer(G_OBJECT(web_view), reinterpret_cast<gpointer*>(&web_view));
        web_view = view;
        g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&web_view));
        if (page_timing()) {
            g_object_set(webkit_web_view_get_settings(view), "enable-write-console-messages-to-stdout", TRUE, nullptr);
        }
    }
    const gssize bytes = length < 0 ? static_cast<gssize>(std::strlen(script)) : length;
    mark("batch sent %zd bytes %.6f", bytes, monotonic_seconds());
    if (page_timing()) real_evaluate()(view, kBeforeBatch, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    real_evaluate()(view, script, length, world_name, source_uri, cancellable, batch_applied,
                    new PendingBatch{callback, user_data, bytes});
    if (page_timing()) real_evaluate()(view, kAfterBatch, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

JSCValue* webkit_javascript_result_get_js_value(WebKitJavascriptResult* result) {
    mark("event %.6f", monotonic_seconds());
    static const auto real = reinterpret_cast<GetJsValue>(dlsym(RTLD_NEXT, "webkit_javascript_result_get_js_value"));
    return real(result);
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* easy) {
    mark("request started %.6f", monotonic_seconds());
    static const auto real = reinterpret_cast<AddHandle>(dlsym(RTLD_NEXT, "curl_multi_add_handle"));
    return real(multi, easy);
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* queued) {
    static const auto real = reinterpret_cast<InfoRead>(dlsym(RTLD_NEXT, "curl_multi_info_read"));
    CURLMsg* message = real(multi, queued);
    if (message && message->msg == CURLMSG_DONE) mark("answer received %.6f", monotonic_seconds());
    return message;
}

}  // extern "C"
