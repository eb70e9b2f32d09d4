// The body of the operations that send an empty JSON object: the two
// characters {} with Content-Type "application/json" like any other body.
#pragma once

#include "api/json/json_value.hpp"

namespace orvan::api::detail {

[[nodiscard]] inline json::Value empty_object() { return json::Value{json::Object{}}; }

}  // namespace orvan::api::detail
