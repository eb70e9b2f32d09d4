/*
 * Adds GET routes for the audit trail and orders that answer a cached generated list when the
 * matching atomic count is nonzero, and otherwise pass the request to the local service. A 404
 * envelope stands in when the local service has no answer.
 */
#include "list_routes.hpp"

#include "list_answers.hpp"

namespace orvan::bench {

using local_service::Answer;
using local_service::RecordedRequest;

void ListRoutes::install(local_service::Server& service, local_service::LocalService& local) {
    // The local service outlives its routes: the service owns both.
    auto from_local = [&local](const RecordedRequest& request) {
        return local.answer(request).value_or(Answer::envelope(404, "no route", std::nullopt, 404));
    };
    // The handlers capture this, so the ListRoutes must outlive the service's routes.
    service.on("GET", "/api/kernel/audit", [this, from_local](const RecordedRequest& request) {
        // The count is read on each request, so a change between loads takes effect on the next
        // request.
        const int count = audit_entries.load();
        return count == 0 ? from_local(request) : Answer::data(audit_body(count));
    });
    service.on("GET", "/api/orders", [this, from_local](const RecordedRequest& request) {
        const int count = orders.load();
        return count == 0 ? from_local(request) : Answer::data(orders_body(count));
    });
}

const std::string& ListRoutes::audit_body(int count) {
    std::lock_guard lock(mutex_);
    // try_emplace adds an empty body only for a new count, which is then generated under the lock.
    // References stay valid because std::map nodes never move.
    auto [at, fresh] = audit_bodies_.try_emplace(count);
    if (fresh) at->second = audit_entries_json(count);
    return at->second;
}

const std::string& ListRoutes::orders_body(int count) {
    std::lock_guard lock(mutex_);
    auto [at, fresh] = order_bodies_.try_emplace(count);
    if (fresh) at->second = orders_json(count);
    return at->second;
}

}  // namespace orvan::bench
