// Writes a time of the service (milliseconds since the Unix epoch) as a UTC
// date and time: "2000-02-29 23:59:59". Zero or less is "—".
#pragma once

#include <cstdint>
#include <string>

namespace orvan::ui {

std::string format_ms(std::int64_t ms);

}  // namespace orvan::ui
