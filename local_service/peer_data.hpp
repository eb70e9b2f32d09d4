// What another domain serves, read through its own GET operation, so that no
// domain reaches into another's state: the site's overview takes the releases
// and the public origin this way, the health the kernel's backups.
//
//   const auto releases = peer_data(*router_, "/api/releases");  // none when nothing serves it
//
// Only for a handler: it runs under the service's one lock, which the other
// operation then needs no more. No token is checked and no failure switched on
// for that operation applies, as neither concerns a call inside the service.
#pragma once

#include <optional>
#include <string_view>

#include "local_service/reply.hpp"
#include "local_service/router.hpp"

namespace orvan::local_service {

// The operation's data; none when no GET operation has that path or it refused.
[[nodiscard]] std::optional<Json> peer_data(const Router& router, std::string_view path);

}  // namespace orvan::local_service
