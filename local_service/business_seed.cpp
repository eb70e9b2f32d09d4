// The commercial side of a freshly started local service: three plans (the
// free one without model providers or plugins), the signed-in tenant twelve
// days into a month of Pro, paid for twice and now weighing an upgrade to
// Team, a few colleagues' tenant accounts, and this period's usage.
#include <array>
#include <string_view>

#include "local_service/business_state.hpp"

namespace orvan::local_service::business {

namespace {

// This list's order is the order plan_list answers in. Free keeps the quota's false defaults for
// providers and plugins. Prices are in cents: 9900 for Pro and 49900 for Team, each for 30 days.
void seed_plans(BusinessState& state) {
    state.plans = {
        {.id = "free",
         .name = "Free",
         .price_cents = 0,
         .period_days = 30,
         .quota = {.max_devices = 1, .max_requests_per_day = 200},
         .features = {"kernel and audit trail", "one device", "community support"}},
        {.id = "pro",
         .name = "Pro",
         .price_cents = 9'900,
         .period_days = 30,
         .quota = {.max_devices = 5, .max_requests_per_day = 5'000, .allow_providers = true, .allow_plugins = true},
         .features = {"model providers", "plugins", "five devices", "daily backups"}},
        {.id = "team",
         .name = "Team",
         .price_cents = 49'900,
         .period_days = 30,
         .quota = {.max_devices = 20, .max_requests_per_day = 50'000, .allow_providers = true, .allow_plugins = true},
         .features = {"everything in Pro", "twenty devices", "tenant administration", "priority support"}},
    };
}

void seed_subscription(BusinessState& state, std::int64_t now) {
    // Dereferenced without a check, so seed_plans must have run and kept a plan with id "pro".
    const PlanRecord& pro = *state.plan("pro");
    const std::int64_t started = now - 12 * kDayMs;
    // Started twelve days ago on a 30-day plan, the subscription expires eighteen days from now,
    // so its view reports 18 days left.
    state.subscription = {.id = state.ids.next("sub"),
                          .plan_id = pro.id,
                          .plan_name = pro.name,
                          .started_at = started,
                          .expires_at = started + pro.period_days * kDayMs,
                          .quota = pro.quota};
}

void seed_orders(BusinessState& state, std::int64_t now) {
    struct OrderRow {
        std::string_view plan_id;
        std::int64_t days_ago;
        bool paid;
    };
    // The previous period, the current one, and the upgrade not paid for yet.
    static constexpr std::array<OrderRow, 3> kOrders = {{{"pro", 42, true}, {"pro", 12, true}, {"team", 2, false}}};
    for (const OrderRow& row : kOrders) {
        // For example, the first row is created 42 days and 5 minutes before now and, being paid,
        // is paid 3 minutes later, at 42 days and 2 minutes before now. The unpaid row keeps
        // paid_at at 0.
        const std::int64_t created = now - row.days_ago * kDayMs - 5 * kMinuteMs;
        // The plan lookup for the amount is dereferenced directly, so every row's plan id must be
        // among the seeded plans.
        state.orders.push_back({.id = state.ids.next("ord"),
                                .tenant = state.tenant_id,
                                .plan_id = std::string(row.plan_id),
                                .amount_cents = state.plan(std::string(row.plan_id))->price_cents,
                                .status = row.paid ? "paid" : "pending",
                                .created_at = created,
                                .paid_at = row.paid ? created + 3 * kMinuteMs : 0});
    }
}

void seed_tenants(BusinessState& state, const Account& account, std::int64_t now) {
    // The signed-in account goes in first, ahead of the colleagues.
    state.tenants.push_back({.id = account.tenant_id,
                             .email = account.email,
                             .name = account.name,
                             .role = account.role,
                             .status = account.status,
                             .created_at = account.created_at});
    const TenantRecord colleagues[] = {
        {"tenant-0002", "finance@example.org", "Finance team", "member", "active", now - 200 * kDayMs},
        {"tenant-0003", "alice@example.org", "Alice Chen", "member", "active", now - 150 * kDayMs},
        {"tenant-0004", "audit@example.org", "External auditor", "viewer", "active", now - 60 * kDayMs},
        {"tenant-0005", "contractor@example.net", "Contractor", "member", "suspended", now - 30 * kDayMs},
    };
    for (const TenantRecord& tenant : colleagues) {
        // A colleague sharing the account's id is skipped, so the signed-in tenant appears once,
        // with the account's own details.
        if (tenant.id != account.tenant_id) state.tenants.push_back(tenant);
    }
}

void seed_counts(BusinessState& state) {
    // Fixed counters for the period; usage_get adds the order counts beside them when it answers.
    state.counts = {{"api_requests", 18'432}, {"completions", 216}, {"gate_checks", 64},
                    {"plugin_calls", 1'290},  {"sync_events", 342}};
}

}  // namespace

BusinessState seeded_business(std::int64_t now_ms, const Account& account) {
    BusinessState state;
    // Set first because seed_orders stamps each order with it. Plans must be seeded before the
    // subscription and the orders, which look plans up.
    state.tenant_id = account.tenant_id;
    seed_plans(state);
    seed_subscription(state, now_ms);
    seed_orders(state, now_ms);
    seed_tenants(state, account, now_ms);
    seed_counts(state);
    return state;
}

}  // namespace orvan::local_service::business
