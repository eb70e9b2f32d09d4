#include "platform/reactive/errors.hpp"

#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>

namespace orvan::reactive {

void report_error(std::string_view message) { spdlog::error("{}", message); }

void fatal(std::string_view message) {
    spdlog::critical("{}", message);
    spdlog::default_logger()->flush();
    // Also straight to standard error, which survives a logger sent elsewhere.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::abort();
}

}  // namespace orvan::reactive
