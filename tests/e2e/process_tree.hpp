// A process and everything it started, read from /proc: the console with
// WebKit's helper processes (WebKitWebProcess, WebKitNetworkProcess).
// Header-only, shared with the start-up benchmark.
//
//   for (const auto& process : process_tree(console.pid())) total += process.pss_kb;
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace orvan::e2e {

// The direct children of `pid`, over all of its threads.
[[nodiscard]] inline std::vector<pid_t> children_of(pid_t pid) {
    std::vector<pid_t> children;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream list(task.path() / "children");
        pid_t child = 0;
        while (list >> child) children.push_back(child);
    }
    return children;
}

// `root` first, then its descendants depth first.
[[nodiscard]] inline std::vector<pid_t> descendants(pid_t root) {
    std::vector<pid_t> result{root};
    for (std::size_t i = 0; i < result.size(); ++i) {
        for (const pid_t child : children_of(result[i])) result.push_back(child);
    }
    return result;
}

// The short command name ("WebKitWebProces": the kernel keeps 15 characters).
[[nodiscard]] inline std::string process_name(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// Proportional set size in kB; none when the process is gone.
[[nodiscard]] inline std::optional<long> pss_kb(pid_t pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
        if (line.starts_with("Pss:")) {
            std::istringstream fields(line.substr(4));
            long kb = 0;
            if (fields >> kb) return kb;
        }
    }
    return std::nullopt;
}

struct ProcessMemory {
    pid_t pid = 0;
    std::string name;
    long pss_kb = 0;
};

[[nodiscard]] inline std::vector<ProcessMemory> process_tree(pid_t root) {
    std::vector<ProcessMemory> tree;
    for (const pid_t pid : descendants(root)) {
        if (const auto kb = pss_kb(pid)) tree.push_back({pid, process_name(pid), *kb});
    }
    return tree;
}

// True once `pid` has ended: gone, or a zombie. A zombie child of ours (the
// helpers of an ended console are re-parented to a subreaper) is reaped.
[[nodiscard]] inline bool process_ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return true;
    const char state = line[close + 2];
    if (state != 'Z' && state != 'X') return false;
    ::waitpid(pid, nullptr, WNOHANG);
    return true;
}

}  // namespace orvan::e2e
