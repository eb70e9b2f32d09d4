// The window tests' program: one GTK process for all cases, with its own
// XDG folders and a stand-in default browser that writes down what it was
// asked to open.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/webview/gtk_executor.hpp"
#include "platform/webview/webkit_tuning.hpp"
#include "window_fixture.hpp"

namespace orvan::webview::testing {
namespace {
std::filesystem::path scratch;
}

const std::filesystem::path& scratch_dir() { return scratch; }

std::filesystem::path opened_file() { return scratch / "opened.txt"; }

std::filesystem::path browser_environment_file() { return scratch / "browser-environment.txt"; }

}  // namespace orvan::webview::testing

using orvan::webview::testing::browser_environment_file;
using orvan::webview::testing::opened_file;
using orvan::webview::testing::scratch;

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Keep the web view's folders and the default browser of this run apart from the user's.
    std::string pattern = (std::filesystem::temp_directory_path() / "orvan-window-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 2;
    scratch = pattern;
    std::filesystem::create_directories(scratch / "data" / "applications");
    std::filesystem::create_directories(scratch / "config");
    const auto browser = scratch / "browser.sh";
    std::ofstream(browser) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened_file().string() << "'\n"
                           << "for name in WEBKIT_DISABLE_DMABUF_RENDERER GDK_GL __EGL_VENDOR_LIBRARY_FILENAMES; do\n"
                           << "  eval \"printf '%s=%s\\n' $name \\\"\\${$name-unset}\\\"\" >> '"
                           << browser_environment_file().string() << "'\ndone\n";
    std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
    std::ofstream(scratch / "data" / "applications" / "orvan-test-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" << browser.string()
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
    std::ofstream(scratch / "config" / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/http=orvan-test-browser.desktop\n"
           "x-scheme-handler/https=orvan-test-browser.desktop\n";
    // A download that got through would land in the home folder.
    std::filesystem::create_directories(scratch / "home");
    setenv("HOME", (scratch / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (scratch / "cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    // The program's own WebKit tuning, from a known start.
    for (const char* name : {"WEBKIT_DISABLE_DMABUF_RENDERER", "GDK_GL", "__EGL_VENDOR_LIBRARY_FILENAMES",
                             "__EGL_VENDOR_LIBRARY_DIRS"}) {
        unsetenv(name);
    }
    orvan::webview::tune_webkit_environment();

    if (!gtk_init_check(&argc, &argv)) {
        std::fputs("no display: run under xvfb-run\n", stderr);
        return 1;
    }
    // Re-renders and background results come back through the GTK main loop, as in the program.
    orvan::webview::GtkExecutor executor;
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(scratch);
    return result;
}
