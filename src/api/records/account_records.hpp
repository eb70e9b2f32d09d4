// Records the service returns about tenant accounts and the commercial side:
// the sign-in answer, tenants, plans, the subscription with its quota, orders
// and usage. Each record is followed by how it is read (record_fields.hpp);
// read them with convert_data (convert_data.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "api/records/record_fields.hpp"

namespace orvan::api {

// A tenant account; its five text fields are required, and only created_at may be missing, in
// which case it reads as 0.
struct TenantView {
    std::string id;
    std::string email;
    std::string name;
    std::string role;
    std::string status;
    std::int64_t created_at = 0;
    friend bool operator==(const TenantView&, const TenantView&) = default;
};

// Fields are listed in member order, which is also the element order of the array form. Only the
// last field is defaulted, so an array needs at least five elements:
// ["t1","a@b","n","owner","active"] reads with created_at 0, while a four-element array fails.
template <> struct RecordFields<TenantView> {
    static constexpr std::string_view name = "TenantView";
    static constexpr auto fields = std::tuple{
        required("id", &TenantView::id),
        required("email", &TenantView::email),
        required("name", &TenantView::name),
        required("role", &TenantView::role),
        required("status", &TenantView::status),
        defaulted("created_at", &TenantView::created_at),
    };
};

struct TokenView {
    std::string token;
    std::int64_t ttl_hours = 0;
    // Read as a nested record through default_as, so its own required fields must be present too;
    // a tenant without email fails the whole TokenView.
    TenantView tenant;
    friend bool operator==(const TokenView&, const TokenView&) = default;
};

// Nothing here is defaulted: a missing token, ttl_hours or tenant is an error, and the array form
// needs all three elements.
template <> struct RecordFields<TokenView> {
    static constexpr std::string_view name = "TokenView";
    static constexpr auto fields = std::tuple{
        required("token", &TokenView::token),
        required("ttl_hours", &TokenView::ttl_hours),
        required("tenant", &TokenView::tenant),
    };
};

// A plan; only id and name must be present, and every limit, flag and the feature list falls back
// to zero, false or empty.
struct Plan {
    std::string id;
    std::string name;
    std::uint64_t price_cents = 0;
    std::uint32_t period_days = 0;
    std::uint32_t max_devices = 0;
    std::uint32_t max_requests_per_day = 0;
    bool allow_providers = false;
    bool allow_plugins = false;
    std::vector<std::string> features;
    bool enabled = false;
    friend bool operator==(const Plan&, const Plan&) = default;
};

// In the array form the first two elements are required and any trailing ones may be dropped. For
// example, ["p1","Basic",900] gives price_cents 900 and zeros, false and an empty list for the
// rest.
template <> struct RecordFields<Plan> {
    static constexpr std::string_view name = "Plan";
    static constexpr auto fields = std::tuple{
        required("id", &Plan::id),
        required("name", &Plan::name),
        defaulted("price_cents", &Plan::price_cents),
        defaulted("period_days", &Plan::period_days),
        defaulted("max_devices", &Plan::max_devices),
        defaulted("max_requests_per_day", &Plan::max_requests_per_day),
        defaulted("allow_providers", &Plan::allow_providers),
        defaulted("allow_plugins", &Plan::allow_plugins),
        defaulted("features", &Plan::features),
        defaulted("enabled", &Plan::enabled),
    };
};

// Limits carried inside a subscription; every field is defaulted, so {} reads as all zeros and
// false.
struct Quota {
    std::uint32_t max_devices = 0;
    std::uint32_t max_requests_per_day = 0;
    bool allow_providers = false;
    bool allow_plugins = false;
    friend bool operator==(const Quota&, const Quota&) = default;
};

template <> struct RecordFields<Quota> {
    static constexpr std::string_view name = "Quota";
    static constexpr auto fields = std::tuple{
        defaulted("max_devices", &Quota::max_devices),
        defaulted("max_requests_per_day", &Quota::max_requests_per_day),
        defaulted("allow_providers", &Quota::allow_providers),
        defaulted("allow_plugins", &Quota::allow_plugins),
    };
};

// The tenant's subscription; every field is defaulted, so an empty object reads with active false
// and a zero quota.
struct SubscriptionView {
    std::string id;
    std::string plan_id;
    std::string plan_name;
    std::int64_t started_at = 0;
    std::int64_t expires_at = 0;
    bool active = false;
    std::int64_t days_left = 0;
    Quota quota;
    friend bool operator==(const SubscriptionView&, const SubscriptionView&) = default;
};

// The quota default is spelled out as Quota{0, 0, false, false}, which equals a value-initialised
// Quota, so a missing quota key and an empty quota object read the same.
template <> struct RecordFields<SubscriptionView> {
    static constexpr std::string_view name = "SubscriptionView";
    static constexpr auto fields = std::tuple{
        defaulted("id", &SubscriptionView::id),
        defaulted("plan_id", &SubscriptionView::plan_id),
        defaulted("plan_name", &SubscriptionView::plan_name),
        defaulted("started_at", &SubscriptionView::started_at),
        defaulted("expires_at", &SubscriptionView::expires_at),
        defaulted("active", &SubscriptionView::active),
        defaulted("days_left", &SubscriptionView::days_left),
        defaulted("quota", &SubscriptionView::quota, Quota{0, 0, false, false}),
    };
};

// An order with every field defaulted; amount_cents is read as u64 and both times as i64, the
// types default_as picks for them.
struct Order {
    std::string id;
    std::string tenant;
    std::string plan_id;
    std::uint64_t amount_cents = 0;
    std::string status;
    std::int64_t created_at = 0;
    std::int64_t paid_at = 0;
    friend bool operator==(const Order&, const Order&) = default;
};

template <> struct RecordFields<Order> {
    static constexpr std::string_view name = "Order";
    static constexpr auto fields = std::tuple{
        defaulted("id", &Order::id),
        defaulted("tenant", &Order::tenant),
        defaulted("plan_id", &Order::plan_id),
        defaulted("amount_cents", &Order::amount_cents),
        defaulted("status", &Order::status),
        defaulted("created_at", &Order::created_at),
        defaulted("paid_at", &Order::paid_at),
    };
};

// Usage figures for a tenant; every field is defaulted, and counts and devices need explicit JSON
// types.
struct UsageView {
    std::string tenant;
    std::string plan;
    bool active = false;
    std::map<std::string, std::size_t> counts;      // ascending byte order of the metric names
    std::pair<std::size_t, std::uint32_t> devices;  // (first figure, second figure as wide as max_devices)
    friend bool operator==(const UsageView&, const UsageView&) = default;
};

// counts and devices name their types because std::size_t is std::uint64_t here, so default_as
// alone would read them as U64 and their errors would say u64 rather than usize. The second device
// figure stays U32, as wide as Quota's max_devices.
template <> struct RecordFields<UsageView> {
    static constexpr std::string_view name = "UsageView";
    static constexpr auto fields = std::tuple{
        defaulted("tenant", &UsageView::tenant),
        defaulted("plan", &UsageView::plan),
        defaulted("active", &UsageView::active),
        defaulted<as::Map<as::Size>>("counts", &UsageView::counts),
        defaulted<as::Pair<as::Size, as::U32>>("devices", &UsageView::devices),
    };
};

}  // namespace orvan::api
