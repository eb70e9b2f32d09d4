// The desktop launch as a program runs it: a separate process that shows
// its root in a window named after the executable.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "window_fixture.hpp"

using namespace orvan::webview::testing;

TEST(Launch, ShowsTheRootInAWindowNamedAfterTheProgram) {
    const auto log = scratch_dir() / "launch.log";
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE);
    g_subprocess_launcher_setenv(launcher, "ORVAN_TRACE_STARTUP", "1", TRUE);
    g_subprocess_launcher_set_stderr_file_path(launcher, log.c_str());
    GError* error = nullptr;
    GSubprocess* program = g_subprocess_launcher_spawn(launcher, &error, ORVAN_WINDOW_DEMO, nullptr);
    g_object_unref(launcher);
    ASSERT_NE(program, nullptr) << error->message;

    const bool rendered = run_until([&] { return read_file(log).find("first patch applied") != std::string::npos; });
    EXPECT_TRUE(rendered) << read_file(log);
    if (rendered && std::system("command -v xdotool >/dev/null") == 0) {
        EXPECT_EQ(std::system("xdotool search --name '^orvan-window-demo$' >/dev/null"), 0);
    }
    EXPECT_TRUE(std::filesystem::is_directory(scratch_dir() / "data" / "orvan-window-demo"));

    g_subprocess_send_signal(program, SIGTERM);
    g_subprocess_wait(program, nullptr, nullptr);
    g_object_unref(program);
}
