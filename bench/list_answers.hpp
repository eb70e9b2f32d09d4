// Long lists as the service would answer them, for the list benchmarks'
// scripted routes: audit entries newest first, and orders of one tenant.
//
//   service.on("GET", "/api/kernel/audit", Answer::data(audit_entries_json(5000)));
#pragma once

#include <string>

namespace orvan::bench {

// A JSON array of `count` audit entries of believable kinds and subjects.
[[nodiscard]] std::string audit_entries_json(int count);

// A JSON array of `count` orders, paid and unpaid.
[[nodiscard]] std::string orders_json(int count);

}  // namespace orvan::bench
