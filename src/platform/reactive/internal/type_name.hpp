// Readable type names for error messages.
#pragma once

#include <string>
#include <typeinfo>

namespace orvan::reactive::detail {

std::string type_name(const std::type_info& info);

}  // namespace orvan::reactive::detail
