// The business domain of the local service: plans, the signed-in tenant's
// subscription, its orders and usage, and the tenant accounts, on the state
// of business_state.hpp.
//
// Subscribing replaces the subscription with one of the plan's period (or
// periods) from now, with the plan's quota; an order is placed pending at the
// plan's price and paid once. The usage counts the orders, and takes the
// devices in use from the devices' own operation, against the quota's limit.
#include <algorithm>
#include <limits>
#include <memory>

#include "local_service/body_fields.hpp"
#include "local_service/business_state.hpp"
#include "local_service/domain.hpp"
#include "local_service/peer_data.hpp"

namespace orvan::local_service {

namespace {

using namespace business;

// The result of a valid plan order: plan points into the state's plans, and periods lies between 1
// and 4294967295.
struct PlanOrder {
    const PlanRecord* plan = nullptr;
    std::uint32_t periods = 1;
};

class BusinessDomain final : public Domain {
public:
    // Seeded around a default account until the service tells the real one.
    BusinessDomain() : state_(seeded_business(now_ms(), Account{})) {}

    // Reseeds the whole state, so earlier orders, a changed subscription and ids already handed
    // out are discarded.
    void set_account(const Account& account) override { state_ = seeded_business(now_ms(), account); }

    void add_operations(Router& router) override {
        // Kept so usage_get can read the devices operation through the router; until this call,
        // devices_in_use counts 0.
        router_ = &router;
        add(router, "plan_list", "GET", "/api/plans", &BusinessDomain::plan_list);
        add(router, "subscription_get", "GET", "/api/subscriptions", &BusinessDomain::subscription_get);
        add(router, "subscribe", "POST", "/api/subscriptions", &BusinessDomain::subscribe);
        add(router, "order_list", "GET", "/api/orders", &BusinessDomain::order_list);
        add(router, "order_create", "POST", "/api/orders", &BusinessDomain::order_create);
        add(router, "order_pay", "POST", "/api/orders/{}/pay", &BusinessDomain::order_pay);
        add(router, "usage_get", "GET", "/api/usage", &BusinessDomain::usage_get);
        add(router, "tenant_list", "GET", "/api/tenants", &BusinessDomain::tenant_list);
    }

private:
    // A PlanOrderRequest: a known plan and at least one period.
    std::expected<PlanOrder, Refusal> plan_order(const OperationCall& call) const {
        BodyFields body(call.request.body);
        const std::string plan_id = body.filled_text("plan_id");
        // value() gives null both for an absent member and for an explicit null, so either means
        // one period. Any other value must be an integer.
        const bool has_periods = !body.value("periods").is_null();
        const std::int64_t periods = has_periods ? body.integer("periods") : 1;
        // Body refusals come first, so a missing plan_id is answered before a bad period count or
        // an unknown plan.
        if (auto refused = body.refusal()) return std::unexpected(*refused);
        // For example, periods 0 or -3 are refused here, while 12 passes and is narrowed to
        // std::uint32_t.
        if (periods < 1 || periods > std::numeric_limits<std::uint32_t>::max()) {
            return std::unexpected(bad_request("`periods` must be a whole number from 1 to 4294967295"));
        }
        const PlanRecord* plan = state_.plan(plan_id);
        if (!plan) return std::unexpected(not_found("no plan with id " + backticked(plan_id)));
        return PlanOrder{.plan = plan, .periods = static_cast<std::uint32_t>(periods)};
    }

    Reply plan_list(const OperationCall&) {
        Json list = Json::array();
        for (const auto& plan : state_.plans) list.push_back(to_json(plan));
        return list;
    }

    Reply subscription_get(const OperationCall&) { return to_json(state_.subscription, now_ms()); }

    Reply subscribe(const OperationCall& call) {
        const auto order = plan_order(call);
        if (!order) return std::unexpected(order.error());
        const PlanRecord& plan = *order->plan;
        const std::int64_t now = now_ms();
        // Replaces the subscription outright with a new id and a copy of the plan's quota; no
        // order is placed or checked. For example, a 30-day plan taken for 2 periods expires 60
        // days after now.
        state_.subscription = {.id = state_.ids.next("sub"),
                               .plan_id = plan.id,
                               .plan_name = plan.name,
                               .started_at = now,
                               .expires_at = now + std::int64_t{plan.period_days} * order->periods * kDayMs,
                               .quota = plan.quota};
        // Uses the same `now` as started_at, so the reported active flag and days left agree with
        // the stored times.
        return to_json(state_.subscription, now);
    }

    // Newest first, as an order history reads.
    Reply order_list(const OperationCall&) {
        Json list = Json::array();
        // Walks the vector backwards because orders are appended oldest first.
        for (auto it = state_.orders.rbegin(); it != state_.orders.rend(); ++it) list.push_back(to_json(*it));
        return list;
    }

    Reply order_create(const OperationCall& call) {
        const auto order = plan_order(call);
        if (!order) return std::unexpected(order.error());
        // The amount is the plan's price times the periods: Pro at 9900 cents for 3 periods gives
        // 29700.
        state_.orders.push_back({.id = state_.ids.next("ord"),
                                 .tenant = state_.tenant_id,
                                 .plan_id = order->plan->id,
                                 .amount_cents = order->plan->price_cents * order->periods,
                                 .status = "pending",
                                 .created_at = now_ms()});
        return to_json(state_.orders.back());
    }

    Reply order_pay(const OperationCall& call) {
        BodyFields body(call.request.body);
        // The body is parsed only to require a JSON object, so an empty body is refused; none of
        // its members are read.
        if (auto refused = body.refusal()) return std::unexpected(*refused);
        // The order id captured by the `{}` in the route.
        const std::string& id = call.ids.at(0);
        OrderRecord* order = state_.order(id);
        if (!order) return std::unexpected(not_found("no order with id " + backticked(id)));
        // Taking the money twice is the one thing a payment must never do.
        if (order->status == "paid") return std::unexpected(conflict("order " + backticked(id) + " is already paid"));
        // Only a pending order gets here; it is marked paid and stamped with the time of payment.
        order->status = "paid";
        order->paid_at = now_ms();
        return to_json(*order);
    }

    Reply usage_get(const OperationCall&) {
        // Works on a copy, so the order figures go into the answer without being stored in the
        // counters.
        auto counts = state_.counts;
        counts["orders_placed"] = state_.orders.size();
        counts["orders_paid"] = static_cast<std::uint64_t>(
            std::ranges::count(state_.orders, std::string("paid"), &OrderRecord::status));
        // "devices" is a pair: the devices in use, then the subscription's limit.
        return Json{{"tenant", state_.tenant_id},
                    {"plan", state_.subscription.plan_name},
                    {"active", now_ms() < state_.subscription.expires_at},
                    {"counts", counts},
                    {"devices", Json::array({devices_in_use(), state_.subscription.quota.max_devices})}};
    }

    std::uint64_t devices_in_use() const {
        // Any failure to get a devices list of the expected shape counts as zero, not as an error.
        const auto devices = router_ ? peer_data(*router_, "/api/devices") : std::nullopt;
        if (!devices || !devices->is_object() || !devices->contains("devices") || !devices->at("devices").is_array()) {
            return 0;
        }
        // Offline devices still count; only devices marked removed, and entries that are not
        // objects, are left out.
        return static_cast<std::uint64_t>(std::ranges::count_if(devices->at("devices"), [](const Json& device) {
            return device.is_object() && !device.value("removed", false);
        }));
    }

    Reply tenant_list(const OperationCall&) {
        Json list = Json::array();
        for (const auto& tenant : state_.tenants) list.push_back(to_json(tenant));
        return list;
    }

    BusinessState state_;
    const Router* router_ = nullptr;
};

}  // namespace

std::unique_ptr<Domain> make_business_domain() { return std::make_unique<BusinessDomain>(); }

}  // namespace orvan::local_service
