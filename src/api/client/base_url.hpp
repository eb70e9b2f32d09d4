// The base URL of the service: "ORVAN_API" when it is set to UTF-8 text,
// else the built-in default. Read anew at every call, never cached.
//
//   std::string url = base_url() + "/api/health";
#pragma once

#include <string>
#include <string_view>

namespace orvan::api {

// A reserved domain: without "ORVAN_API" the token goes to no third party.
inline constexpr std::string_view kDefaultBaseUrl = "https://orvan.example";

// The variable's value unchanged (not trimmed, empty included) or the default.
[[nodiscard]] std::string base_url();

}  // namespace orvan::api
