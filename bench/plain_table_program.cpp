// The reference for window_long_list_bench: a minimal WebKitGTK page of its
// own that builds the audit table the console shows (4 columns of text, the
// console's style sheet) with createElement and textContent, from the same
// answer the console reads. It starts as the console starts (the same
// WebKit tuning, web view settings and window size, under the caller's
// display and folders) and shows an empty table.
//
//   ORVAN_PLAIN_ANSWER=answer.json plain_table_program
//
// Each SIGUSR2 empties the table, lets a frame pass and builds it again
// from the answer file (read afresh, then handed to the page in one script
// of the form f(<JSON>), as the console hands its batches). It prints on
// standard output:
//
//   plain: ready
//   plain: built script 54.20 ms, frame 866.00 ms, in hand 870.10 ms, 1234567 bytes
//
// script: the build's run in the page, read by scripts of their own just
// before and after the one that carries the answer (as the console's batch
// is timed); frame: that start -> the page's next animation frame;
// in hand: the answer read in this process -> that frame reported back.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <time.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "main/app_style.hpp"
#include "platform/webview/webkit_tuning.hpp"

namespace {

constexpr const char* kHandler = "plain";

constexpr const char* kScript = R"js(
"use strict";
(() => {
  const body = document.querySelector("tbody");
  const handler = window.webkit.messageHandlers.plain;
  const two = (n) => String(n).padStart(2, "0");
  // As the console writes a time: UTC, seconds, "—" for none.
  const when = (ms) => {
    if (ms <= 0) return "—";
    const d = new Date(ms);
    return d.getUTCFullYear() + "-" + two(d.getUTCMonth() + 1) + "-" + two(d.getUTCDate()) + " " +
      two(d.getUTCHours()) + ":" + two(d.getUTCMinutes()) + ":" + two(d.getUTCSeconds());
  };
  const cell = (row, text) => {
    const td = document.createElement("td");
    td.textContent = text;
    row.appendChild(td);
  };
  window.plain = {
    clear() { body.textContent = ""; },
    start() { window.plainStart = performance.now(); },
    // Read in a script of its own after the build's, as the console's is.
    end() {
      const start = window.plainStart;
      const ran = performance.now() - start;
      requestAnimationFrame(() => handler.postMessage(JSON.stringify({ script: ran, frame: performance.now() - start })));
    },
    build(answer) {
      for (const entry of answer.data) {
        const row = document.createElement("tr");
        cell(row, when(entry.at_ms));
        cell(row, entry.kind);
        cell(row, entry.subject);
        cell(row, entry.blocked ? "是" : "否");
        body.appendChild(row);
      }
    },
  };
})();
)js";

double monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

std::string page() {
    std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>";
    html += orvan::APP_STYLE;
    html += "</style></head><body><div id=\"main\"><table><thead><tr><th>时间</th><th>类型</th><th>主体</th>"
            "<th>拦截</th></tr></thead><tbody></tbody></table></div><script>";
    html += kScript;
    html += "</script></body></html>";
    return html;
}

struct Plain {
    WebKitWebView* view = nullptr;
    const char* answer_path = nullptr;
    double in_hand_at = 0;
    gsize bytes = 0;
    bool building = false;
};

void evaluate(Plain& plain, const char* script, gssize length = -1) {
    webkit_web_view_evaluate_javascript(plain.view, script, length, nullptr, nullptr, nullptr, nullptr, nullptr);
}

gboolean build(gpointer data) {
    auto& plain = *static_cast<Plain*>(data);
    gchar* answer = nullptr;
    if (!g_file_get_contents(plain.answer_path, &answer, &plain.bytes, nullptr)) {
        std::fprintf(stderr, "plain: cannot read %s\n", plain.answer_path);
        std::exit(1);
    }
    plain.in_hand_at = monotonic_ms();
    std::string script = "plain.build(";
    script.append(answer, plain.bytes);
    script += ')';
    g_free(answer);
    evaluate(plain, "plain.start()");
    evaluate(plain, script.data(), static_cast<gssize>(script.size()));
    evaluate(plain, "plain.end()");
    return G_SOURCE_REMOVE;
}

gboolean rebuild(gpointer data) {
    auto& plain = *static_cast<Plain*>(data);
    if (plain.building) return G_SOURCE_CONTINUE;
    plain.building = true;
    evaluate(plain, "plain.clear()");
    // The emptied table laid out and painted before the build, as the console
    // shows another page before the list.
    g_timeout_add(300, build, data);
    return G_SOURCE_CONTINUE;
}

void message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto& plain = *static_cast<Plain*>(data);
    const double now = monotonic_ms();
    char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    double script = 0, frame = 0;
    if (text == nullptr || std::sscanf(text, "{\"script\":%lf,\"frame\":%lf}", &script, &frame) != 2) {
        std::fprintf(stderr, "plain: unexpected message %s\n", text ? text : "");
    }
    g_free(text);
    std::printf("plain: built script %.2f ms, frame %.2f ms, in hand %.2f ms, %zu bytes\n", script, frame,
                now - plain.in_hand_at, static_cast<std::size_t>(plain.bytes));
    std::fflush(stdout);
    plain.building = false;
}

void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    std::printf("plain: ready\n");
    std::fflush(stdout);
}

}  // namespace

int main() {
    Plain plain;
    plain.answer_path = std::getenv("ORVAN_PLAIN_ANSWER");
    if (plain.answer_path == nullptr) {
        std::fputs("usage: ORVAN_PLAIN_ANSWER=answer.json plain_table_program\n", stderr);
        return 2;
    }
    orvan::webview::tune_webkit_environment();
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fputs("plain: cannot open the display\n", stderr);
        return 1;
    }

    // The console's context and settings (window_host.cpp).
    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    WebKitUserContentManager* content_manager = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(content_manager, kHandler);
    g_signal_connect(content_manager, "script-message-received::plain", G_CALLBACK(message), &plain);
    WebKitSettings* settings = orvan::webview::new_web_view_settings();
    plain.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              content_manager, "settings", settings, nullptr));
    g_object_unref(settings);
    g_object_unref(content_manager);
    g_object_unref(context);
    g_signal_connect(plain.view, "load-changed", G_CALLBACK(load_changed), nullptr);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "plain-table");
    gtk_window_set_default_size(GTK_WINDOW(window), 1024, 768);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(plain.view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_unix_signal_add(SIGTERM, [](gpointer) { gtk_main_quit(); return G_SOURCE_REMOVE; }, nullptr);
    g_unix_signal_add(SIGUSR2, rebuild, &plain);

    const std::string html = page();
    webkit_web_view_load_html(plain.view, html.c_str(), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
