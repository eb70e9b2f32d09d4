/*
 * Maps each plan, subscription, order, usage and tenant call to one GET or POST with the caller's
 * token. Only order_pay addresses one object, so only it is a coroutine that checks the path
 * first.
 */
#include "api/client/operations_business.hpp"

#include "api/client/operations_empty_body.hpp"
#include "api/client/operations_paths.hpp"

namespace orvan::api {

ApiTask<std::vector<Plan>> plan_list(std::string token) {
    return get<std::vector<Plan>>("/api/plans", std::move(token));
}

ApiTask<SubscriptionView> subscription_get(std::string token) {
    return get<SubscriptionView>("/api/subscriptions", std::move(token));
}

// subscribe and order_create send the same PlanOrderRequest body to different collections.
ApiTask<SubscriptionView> subscribe(std::string token, PlanOrderRequest body) {
    return post<SubscriptionView>("/api/subscriptions", std::move(token), std::move(body));
}

ApiTask<std::vector<Order>> order_list(std::string token) {
    return get<std::vector<Order>>("/api/orders", std::move(token));
}

ApiTask<Order> order_create(std::string token, PlanOrderRequest body) {
    return post<Order>("/api/orders", std::move(token), std::move(body));
}

ApiTask<Order> order_pay(std::string token, std::string id) {
    auto path = detail::object_path("/api/orders/", id, "/pay");
    // An id refused as a path segment ends the call here with nothing sent; otherwise the pay
    // request carries an empty object and its reply is read as an Order.
    if (!path) co_return detail::unbuildable();
    co_return co_await post<Order>(std::move(*path), std::move(token), detail::empty_object());
}

ApiTask<UsageView> usage_get(std::string token) {
    return get<UsageView>("/api/usage", std::move(token));
}

ApiTask<std::vector<TenantView>> tenant_list(std::string token) {
    return get<std::vector<TenantView>>("/api/tenants", std::move(token));
}

}  // namespace orvan::api
