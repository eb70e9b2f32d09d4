// Who the window belongs to: the executable's name, which is the window's
// default title and names the web view's per-user folders.
//
//   WebFolders folders = web_folders();   // ~/.local/share/orvan-console, ~/.cache/orvan-console
#pragma once

#include <filesystem>
#include <string>

namespace orvan::webview {

// The file name of the running executable ("orvan-console"); "orvan" when it
// cannot be found out.
[[nodiscard]] std::string executable_name();

struct WebFolders {
    std::filesystem::path data;   // under $XDG_DATA_HOME, or ~/.local/share
    std::filesystem::path cache;  // under $XDG_CACHE_HOME, or ~/.cache
};

// The web view's folders for this user and executable.
[[nodiscard]] WebFolders web_folders();

}  // namespace orvan::webview
