/*
 * Looks up records in the commercial state and builds the JSON views its answers are made from.
 * plan() hands out read-only records, while order() hands out a writable one for payment; both
 * point into their vectors. The subscription view alone depends on the current time: it reports
 * whether the subscription is active and how many days are left, counting any part of a remaining
 * day as a whole day.
 */
#include "local_service/business_state.hpp"

#include <algorithm>

namespace orvan::local_service::business {

namespace {

Json quota_json(const Quota& quota) {
    return Json{{"max_devices", quota.max_devices},
                {"max_requests_per_day", quota.max_requests_per_day},
                {"allow_providers", quota.allow_providers},
                {"allow_plugins", quota.allow_plugins}};
}

// Whole days, rounded towards the later day: a subscription with one hour left has one day left.
std::int64_t days_until(std::int64_t from, std::int64_t to) {
    const std::int64_t span = to - from;
    // Examples: one hour left gives 1, exactly one day gives 1, zero gives 0, and expired a day
    // and a half ago gives -1, since division of the negated span truncates.
    return span > 0 ? (span + kDayMs - 1) / kDayMs : -(-span / kDayMs);
}

}  // namespace

const PlanRecord* BusinessState::plan(const std::string& id) const {
    // The first match wins; null when no plan has the id.
    const auto found = std::ranges::find(plans, id, &PlanRecord::id);
    return found == plans.end() ? nullptr : &*found;
}

OrderRecord* BusinessState::order(const std::string& id) {
    const auto found = std::ranges::find(orders, id, &OrderRecord::id);
    // The pointer is into orders and lapses when a push_back reallocates the vector.
    return found == orders.end() ? nullptr : &*found;
}

Json to_json(const PlanRecord& plan) {
    // The quota is spread flat into the plan's members here, while the subscription view nests it
    // under "quota".
    return Json{{"id", plan.id},
                {"name", plan.name},
                {"price_cents", plan.price_cents},
                {"period_days", plan.period_days},
                {"max_devices", plan.quota.max_devices},
                {"max_requests_per_day", plan.quota.max_requests_per_day},
                {"allow_providers", plan.quota.allow_providers},
                {"allow_plugins", plan.quota.allow_plugins},
                {"features", plan.features},
                {"enabled", plan.enabled}};
}

Json to_json(const SubscriptionRecord& subscription, std::int64_t now_ms) {
    // Active only strictly before expiry: at expires_at itself it is no longer active.
    return Json{{"id", subscription.id},
                {"plan_id", subscription.plan_id},
                {"plan_name", subscription.plan_name},
                {"started_at", subscription.started_at},
                {"expires_at", subscription.expires_at},
                {"active", now_ms < subscription.expires_at},
                {"days_left", days_until(now_ms, subscription.expires_at)},
                {"quota", quota_json(subscription.quota)}};
}

Json to_json(const OrderRecord& order) {
    return Json{{"id", order.id},
                {"tenant", order.tenant},
                {"plan_id", order.plan_id},
                {"amount_cents", order.amount_cents},
                {"status", order.status},
                {"created_at", order.created_at},
                {"paid_at", order.paid_at}};
}

Json to_json(const TenantRecord& tenant) {
    return Json{{"id", tenant.id},
                {"email", tenant.email},
                {"name", tenant.name},
                {"role", tenant.role},
                {"status", tenant.status},
                {"created_at", tenant.created_at}};
}

}  // namespace orvan::local_service::business
