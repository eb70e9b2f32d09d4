#include "platform/webview/startup_trace.hpp"

#include <fmt/format.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace orvan::webview {
namespace {

// The process's start on the boot clock, from /proc/self/stat (in clock
// ticks, usually 10 ms); negative when unknown.
double process_start_seconds() {
    std::ifstream stat("/proc/self/stat");
    std::string line;
    if (!std::getline(stat, line)) return -1;
    // The command name may hold spaces; the fields after it are plain.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::size_t pos = close + 2;
    // starttime is field 22; field 3 is the first after the name.
    for (int field = 3; field < 22; ++field) {
        pos = line.find(' ', pos);
        if (pos == std::string::npos) return -1;
        ++pos;
    }
    const long ticks_per_second = sysconf(_SC_CLK_TCK);
    if (ticks_per_second <= 0) return -1;
    return std::strtod(line.c_str() + pos, nullptr) / static_cast<double>(ticks_per_second);
}

double clock_seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

bool startup_trace_enabled() {
    static const bool enabled = [] {
        const char* value = std::getenv("ORVAN_TRACE_STARTUP");
        return value && std::string_view(value) == "1";
    }();
    return enabled;
}

void trace_startup(std::string_view event) {
    if (!startup_trace_enabled()) return;
    const double boot_now = clock_seconds(CLOCK_BOOTTIME);
    const double wall_now = clock_seconds(CLOCK_REALTIME);
    const double start = process_start_seconds();
    const double elapsed_ms = start < 0 ? -1 : (boot_now - start) * 1000.0;
    fmt::print(stderr, "orvan startup: {} {:.1f} ms after process start (clock {:.6f})\n", event, elapsed_ms, wall_now);
    std::fflush(stderr);
}

}  // namespace orvan::webview
