// Start-up timing for the benchmark: with ORVAN_TRACE_STARTUP=1 in the
// environment, marks print one line on standard error with the time since
// the process started; otherwise they do nothing.
//
//   orvan startup: first patch applied 241.3 ms after process start (clock 1718000000.123456)
#pragma once

#include <string_view>

namespace orvan::webview {

[[nodiscard]] bool startup_trace_enabled();

// Prints the mark when tracing is enabled.
void trace_startup(std::string_view event);

}  // namespace orvan::webview
