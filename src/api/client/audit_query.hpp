// The query of the audit list: how many entries, from which offset, and
// optionally only one kind. Unset members take 100 and 0; an unset kind is
// left out of the query.
//
//   audit_list_path({});                                      // "/api/kernel/audit?limit=100&offset=0"
//   audit_list_path({.limit = 20, .offset = 40, .kind = "note"});
//                                       // "/api/kernel/audit?limit=20&offset=40&kind=note"
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "api/client/percent_encode.hpp"

namespace orvan::api {

struct AuditQuery {
    std::optional<std::uint64_t> limit;
    std::optional<std::uint64_t> offset;
    std::optional<std::string> kind;
};

inline constexpr std::uint64_t kDefaultAuditLimit = 100;

[[nodiscard]] inline std::string audit_list_path(const AuditQuery& query) {
    std::string path = "/api/kernel/audit?limit=" + std::to_string(query.limit.value_or(kDefaultAuditLimit)) +
                       "&offset=" + std::to_string(query.offset.value_or(0));
    if (query.kind) path += "&kind=" + percent_encode(*query.kind);
    return path;
}

}  // namespace orvan::api
