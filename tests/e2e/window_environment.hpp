// What a program started in a window of a virtual display of its own needs
// from its environment, as changes for environment_with(): that display (X11,
// never Wayland), its per-user folders under `scratch`, and no proxy of the
// machine's between it and a service on 127.0.0.1.
//
//   auto changes = window_environment(display->name(), scratch);
//   changes["ORVAN_API"] = service.base_url();
//   ChildProcess::spawn({.argv = {path}, .environment = environment_with(changes)});
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace orvan::e2e {

inline std::map<std::string, std::optional<std::string>> window_environment(const std::string& display,
                                                                            const std::filesystem::path& scratch) {
    return {
        {"DISPLAY", display},
        {"GDK_BACKEND", "x11"},
        {"WAYLAND_DISPLAY", std::nullopt},
        {"XDG_CONFIG_HOME", (scratch / "config").string()},
        {"XDG_DATA_HOME", (scratch / "data").string()},
        {"XDG_CACHE_HOME", (scratch / "cache").string()},
        {"HTTP_PROXY", std::nullopt},
        {"HTTPS_PROXY", std::nullopt},
        {"ALL_PROXY", std::nullopt},
        {"NO_PROXY", std::nullopt},
        {"http_proxy", std::nullopt},
        {"https_proxy", std::nullopt},
        {"all_proxy", std::nullopt},
        {"no_proxy", std::nullopt},
    };
}

}  // namespace orvan::e2e
