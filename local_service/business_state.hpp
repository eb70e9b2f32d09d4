// What the local service holds about its commercial side: the plans on
// offer, the signed-in tenant's subscription with the quota it was granted,
// the tenant's orders, the tenant accounts and the usage counters. The
// business domain (business_domain.cpp) serves it; business_seed.cpp fills it
// around the account that signs in.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "local_service/account_service.hpp"
#include "local_service/domain_kit.hpp"
#include "local_service/reply.hpp"

namespace orvan::local_service::business {

struct Quota {
    std::uint32_t max_devices = 0;
    std::uint32_t max_requests_per_day = 0;
    bool allow_providers = false;
    bool allow_plugins = false;
};

struct PlanRecord {
    std::string id;
    std::string name;
    std::uint64_t price_cents = 0;
    std::uint32_t period_days = 0;
    Quota quota;
    std::vector<std::string> features;
    bool enabled = true;
};

// The quota is the plan's at the time of subscribing: a later change of the plan leaves it.
struct SubscriptionRecord {
    std::string id;
    std::string plan_id;
    std::string plan_name;
    std::int64_t started_at = 0;
    std::int64_t expires_at = 0;
    Quota quota;
};

struct OrderRecord {
    std::string id;
    std::string tenant;
    std::string plan_id;
    std::uint64_t amount_cents = 0;
    std::string status;  // "pending" or "paid"
    std::int64_t created_at = 0;
    std::int64_t paid_at = 0;  // 0 until paid
};

struct TenantRecord {
    std::string id;
    std::string email;
    std::string name;
    std::string role;
    std::string status;
    std::int64_t created_at = 0;
};

struct BusinessState {
    std::string tenant_id;  // the signed-in tenant, whose subscription and orders these are
    std::vector<PlanRecord> plans;
    SubscriptionRecord subscription;
    std::vector<OrderRecord> orders;  // oldest first
    std::vector<TenantRecord> tenants;  // the signed-in tenant first
    std::map<std::string, std::uint64_t> counts;  // metric → count since the period began
    IdSequence ids;

    [[nodiscard]] const PlanRecord* plan(const std::string& id) const;
    [[nodiscard]] OrderRecord* order(const std::string& id);
};

// The business around `account` as of `now_ms`: past times are relative to it.
[[nodiscard]] BusinessState seeded_business(std::int64_t now_ms, const Account& account);

// The Plan as the plans page reads it.
[[nodiscard]] Json to_json(const PlanRecord& plan);
// The SubscriptionView as of `now_ms`: active until it expires, the days left rounded up.
[[nodiscard]] Json to_json(const SubscriptionRecord& subscription, std::int64_t now_ms);
[[nodiscard]] Json to_json(const OrderRecord& order);
[[nodiscard]] Json to_json(const TenantRecord& tenant);

}  // namespace orvan::local_service::business
