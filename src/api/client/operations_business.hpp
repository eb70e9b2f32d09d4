// The SaaS endpoints (plans, subscription, orders, usage, tenants), one
// operation each, taking the sign-in token first.
//
//   auto order = co_await order_create(token, PlanOrderRequest{.plan_id = "pro"});
//   auto paid  = co_await order_pay(token, order->id);
#pragma once

#include <string>
#include <vector>

#include "api/records/account_records.hpp"
#include "api/records/request_bodies.hpp"
#include "api/client/request_core.hpp"

namespace orvan::api {

// GET /api/plans
[[nodiscard]] ApiTask<std::vector<Plan>> plan_list(std::string token);
// GET /api/subscriptions
[[nodiscard]] ApiTask<SubscriptionView> subscription_get(std::string token);
// POST /api/subscriptions
[[nodiscard]] ApiTask<SubscriptionView> subscribe(std::string token, PlanOrderRequest body);
// GET /api/orders
[[nodiscard]] ApiTask<std::vector<Order>> order_list(std::string token);
// POST /api/orders
[[nodiscard]] ApiTask<Order> order_create(std::string token, PlanOrderRequest body);
// POST /api/orders/{id}/pay with {}; an id of "." or ".." sends nothing
[[nodiscard]] ApiTask<Order> order_pay(std::string token, std::string id);
// GET /api/usage
[[nodiscard]] ApiTask<UsageView> usage_get(std::string token);
// GET /api/tenants
[[nodiscard]] ApiTask<std::vector<TenantView>> tenant_list(std::string token);

}  // namespace orvan::api
