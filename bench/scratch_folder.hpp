// A window benchmark's scratch folder: made fresh under $TMPDIR (or /tmp),
// handed to `run`, and removed after it unless ORVAN_BENCH_KEEP is set (the
// consoles' logs are in it). The benchmark becomes the reaper of what it
// starts, so that the helpers of an ended console come back to it.
//
//   int main() { return orvan::bench::with_scratch_folder("window_long_list_bench", "orvan-window-lists", run); }
#pragma once

#include <sys/prctl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace orvan::bench {

inline int with_scratch_folder(std::string_view program, std::string_view stem,
                               const std::function<int(const std::filesystem::path&)>& run) {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + std::string(stem) + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "%.*s: cannot make a scratch folder\n", static_cast<int>(program.size()), program.data());
        return 1;
    }
    const int status = run(pattern);
    if (std::getenv("ORVAN_BENCH_KEEP")) {
        std::fprintf(stderr, "%.*s: the logs are kept in %s\n", static_cast<int>(program.size()), program.data(),
                     pattern.c_str());
    } else {
        std::error_code ignored;
        std::filesystem::remove_all(pattern, ignored);
    }
    return status;
}

}  // namespace orvan::bench
