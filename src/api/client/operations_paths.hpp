// Paths of the operations on one object: the id or slug goes in as exactly
// one percent-encoded path segment. Used by the operations_*.cpp files.
//
//   object_path("/api/devices/", id, "/heartbeat");   // "/api/devices/a%2Fb/heartbeat"
//   object_path("/api/providers/", "..");              // none: refused, nothing is sent
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "api/client/percent_encode.hpp"
#include "api/client/request_core.hpp"

namespace orvan::api::detail {

[[nodiscard]] inline std::optional<std::string> object_path(std::string_view prefix, std::string_view id,
                                                            std::string_view suffix = {}) {
    auto segment = path_segment(id);
    if (!segment) return std::nullopt;
    std::string path;
    path.reserve(prefix.size() + segment->size() + suffix.size());
    path.append(prefix).append(*segment).append(suffix);
    return path;
}

// The result of an operation whose request cannot be built.
[[nodiscard]] inline std::unexpected<std::string> unbuildable() {
    return std::unexpected(std::string(kUnbuildableRequestText));
}

}  // namespace orvan::api::detail
