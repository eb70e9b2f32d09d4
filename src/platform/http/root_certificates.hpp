// The root certification authorities that HTTPS servers are verified
// against: a PEM bundle copied into the binary when it is built, so no
// certificate store of the machine is consulted at run time.
#pragma once

#include <string_view>

namespace orvan::http {

[[nodiscard]] std::string_view built_in_root_certificates();

}  // namespace orvan::http
