// The console's one style sheet, put into a style element by App at every render.
#pragma once

#include <string_view>

namespace orvan {

extern const std::string_view APP_STYLE;

}  // namespace orvan
