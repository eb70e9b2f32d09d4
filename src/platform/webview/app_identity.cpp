#include "platform/webview/app_identity.hpp"

#include <glib.h>
#include <system_error>

namespace orvan::webview {

std::string executable_name() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && !exe.filename().empty()) return exe.filename().string();
    if (const char* name = g_get_prgname(); name && *name) return name;
    return "orvan";
}

WebFolders web_folders() {
    // GLib applies the XDG rules (the variable when set, else the home folder's default).
    const std::string name = executable_name();
    return WebFolders{
        .data = std::filesystem::path(g_get_user_data_dir()) / name,
        .cache = std::filesystem::path(g_get_user_cache_dir()) / name,
    };
}

}  // namespace orvan::webview
