// How the UI layer reports problems.
//
// report_error() is the layer's error handling for failures the program
// survives (a route that does not parse): the message goes to the log at
// error level. fatal() is for programming errors (a hook called out of
// order, a context nobody provides): it logs, writes the message to standard
// error and aborts.
#pragma once

#include <string_view>

namespace orvan::reactive {

void report_error(std::string_view message);

[[noreturn]] void fatal(std::string_view message);

}  // namespace orvan::reactive
