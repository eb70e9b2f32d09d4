/*
 * Finds the GET operation for the path and calls its handler directly with a bare request,
 * skipping the token check and failure switch; a refusal yields nothing.
 */
#include "local_service/peer_data.hpp"

namespace orvan::local_service {

std::optional<Json> peer_data(const Router& router, std::string_view path) {
    auto found = router.find("GET", path);
    if (!found) return std::nullopt;
    const RecordedRequest request{.method = "GET", .target = std::string(path), .version = "HTTP/1.1"};
    auto reply = found->operation->handler({.request = request, .ids = std::move(found->ids)});
    if (!reply) return std::nullopt;
    return std::move(*reply);
}

}  // namespace orvan::local_service
