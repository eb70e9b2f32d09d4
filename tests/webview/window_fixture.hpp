// Drives a real window host on the GTK main loop for the window tests: waits
// for the page, runs scripts in it and reads results back.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/webview/window_host.hpp"

namespace orvan::webview::testing {

// This run's XDG folders (data/, cache/, config/) and stand-in browser.
const std::filesystem::path& scratch_dir();
// Where the stand-in browser writes each address it was given, one a line.
std::filesystem::path opened_file();
// Where it writes the WebKit tuning variables it saw, one "NAME=value" a line
// ("NAME=unset" when it had none).
std::filesystem::path browser_environment_file();

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the main loop until `done` holds or `limit` passes; false on timeout.
inline bool run_until(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const gint64 deadline = g_get_monotonic_time() + limit.count() * 1000;
    // Wakes the loop every 10 ms so that the clock is looked at.
    const guint tick = g_timeout_add(10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool met = done();
    while (!met && g_get_monotonic_time() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
        met = done();
    }
    g_source_remove(tick);
    return met;
}

// Lets the main loop run for `span` (for things that must not happen).
inline void run_for(std::chrono::milliseconds span) {
    const gint64 deadline = g_get_monotonic_time() + span.count() * 1000;
    run_until([&] { return g_get_monotonic_time() >= deadline; }, span + std::chrono::seconds(1));
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        host_ = std::make_unique<WindowHost>(default_window_options());
        host_->on_event([this](const reactive::HostEvent& event) { events_.push_back(event); });
        ASSERT_TRUE(run_until([&] { return host_->loaded(); })) << "the bootstrap page did not load";
    }

    void TearDown() override { host_.reset(); }

    // Evaluates `script` in the page and returns its value as text, or the
    // exception's message prefixed with "error: ".
    std::string evaluate(const std::string& script) {
        struct Outcome {
            std::optional<std::string> text;
        };
        auto outcome = std::make_shared<Outcome>();
        auto* keep = new std::shared_ptr<Outcome>(outcome);
        webkit_web_view_evaluate_javascript(
            host_->web_view(), script.c_str(), -1, nullptr, nullptr, nullptr,
            [](GObject* view, GAsyncResult* result, gpointer data) {
                std::unique_ptr<std::shared_ptr<Outcome>> out(static_cast<std::shared_ptr<Outcome>*>(data));
                GError* error = nullptr;
                JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
                if (!value) {
                    (*out)->text = std::string("error: ") + (error ? error->message : "?");
                    g_clear_error(&error);
                    return;
                }
                gchar* text = jsc_value_to_string(value);
                (*out)->text = text ? text : "";
                g_free(text);
                g_object_unref(value);
            },
            keep);
        if (!run_until([&] { return outcome->text.has_value(); })) return "error: timed out";
        return *outcome->text;
    }

    // The mount element's HTML once every batch sent so far has run (scripts
    // run in the order they were sent).
    std::string mount_html() { return evaluate("document.getElementById('main').innerHTML"); }

    // Waits until `count` events have arrived.
    bool wait_for_events(std::size_t count) {
        return run_until([&] { return events_.size() >= count; }, std::chrono::seconds(10));
    }

    std::unique_ptr<WindowHost> host_;
    std::vector<reactive::HostEvent> events_;
};

}  // namespace orvan::webview::testing
