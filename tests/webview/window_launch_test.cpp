// The desktop launch as a program runs it: a separate process that shows
// its root in a window named after the executable, and ends through its
// normal teardown when it is told to stop.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "window_fixture.hpp"

using namespace orvan::webview::testing;

// Starts the demo program as a child process, waits for its first render to reach the page, checks
// the window title and the data directory, then stops the child and waits for it so no process
// outlives the test.
TEST(Launch, ShowsTheRootInAWindowNamedAfterTheProgram) {
    const auto log = scratch_dir() / "launch.log";
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE);
    // TRUE overwrites any inherited value; the trace line polled below is read from the stderr
    // file set on the next line.
    g_subprocess_launcher_setenv(launcher, "ORVAN_TRACE_STARTUP", "1", TRUE);
    g_subprocess_launcher_set_stderr_file_path(launcher, log.c_str());
    GError* error = nullptr;
    GSubprocess* program = g_subprocess_launcher_spawn(launcher, &error, ORVAN_WINDOW_DEMO, nullptr);
    g_object_unref(launcher);
    // gtest evaluates the streamed message only when the assertion fails, so error->message is
    // read only when spawn returned null and set error.
    ASSERT_NE(program, nullptr) << error->message;

    // The log is read again on each poll, so the loop sees lines the child writes after the spawn.
    const bool rendered = run_until([&] { return read_file(log).find("first patch applied") != std::string::npos; });
    EXPECT_TRUE(rendered) << read_file(log);
    // The title check needs both a render and xdotool; without xdotool it is skipped without
    // failing. The anchors make the name match exactly, and exit status 0 means a window was
    // found.
    if (rendered && std::system("command -v xdotool >/dev/null") == 0) {
        EXPECT_EQ(std::system("xdotool search --name '^orvan-window-demo$' >/dev/null"), 0);
    }
    EXPECT_TRUE(std::filesystem::is_directory(scratch_dir() / "data" / "orvan-window-demo"));

    // The exit status is not checked here; the next test checks it.
    g_subprocess_send_signal(program, SIGTERM);
    g_subprocess_wait(program, nullptr, nullptr);
    g_object_unref(program);
}

TEST(Launch, SigtermAndSigintEndTheProgramThroughItsTeardown) {
    for (const auto& [signal, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"}}) {
        // Labels each failure with the signal that was being tested in that loop pass.
        SCOPED_TRACE(name);
        // Each signal gets its own files, so the second pass never reads the first pass's output.
        const auto trace = scratch_dir() / (std::string(name) + "-trace.log");
        const auto log = scratch_dir() / (std::string(name) + ".log");
        GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE);
        g_subprocess_launcher_setenv(launcher, "ORVAN_TRACE_STARTUP", "1", TRUE);
        g_subprocess_launcher_set_stderr_file_path(launcher, trace.c_str());
        g_subprocess_launcher_set_stdout_file_path(launcher, log.c_str());
        GError* error = nullptr;
        GSubprocess* program = g_subprocess_launcher_spawn(launcher, &error, ORVAN_WINDOW_DEMO, nullptr);
        g_object_unref(launcher);
        ASSERT_NE(program, nullptr) << error->message;

        // Rendered: the runtime and its components exist, so the teardown has work to do.
        EXPECT_TRUE(run_until([&] { return read_file(trace).find("first patch applied") != std::string::npos; }))
            << read_file(trace);
        g_subprocess_send_signal(program, signal);
        // ASSERT, so the status is read only after the wait has succeeded.
        ASSERT_TRUE(g_subprocess_wait(program, nullptr, nullptr));
        const int status = g_subprocess_get_status(program);
        // Passes only on a normal exit with code 0; being killed by the signal fails, and the
        // message says which signal it was.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                    : "exit status " + std::to_string(WEXITSTATUS(status)));
        g_object_unref(program);
        const std::string output = read_file(log);
        const std::size_t received = output.find(std::string(name) + " received");
        const std::size_t torn_down = output.find("components torn down");
        // find returns npos, the largest size_t, for a missing line, so the EXPECT_LT below would
        // pass on its own when the teardown line is missing; these two checks catch that case.
        EXPECT_NE(received, std::string::npos) << output;
        EXPECT_NE(torn_down, std::string::npos) << output;
        EXPECT_LT(received, torn_down) << output;
    }
}
