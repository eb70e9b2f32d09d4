// The business domain of the local service seen from a plain socket: the
// seeded plans, subscription, orders, usage and tenants, what subscribing,
// ordering and paying change, how the usage follows the orders and the
// devices, the refusals, the token check and the failure switch.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <string>

#include "local_client.hpp"

namespace orvan::local_service {
namespace {

using nlohmann::json;

// Milliseconds in a day, 86,400,000, because the answers carry their times in milliseconds. A
// 30-day period spans 30 * kDay = 2,592,000,000 between started_at and expires_at, which fits
// because kDay is 64-bit.
constexpr std::int64_t kDay = 24 * 60 * 60 * 1000;

// Adds nothing of its own: get, call, local and the case helpers used below come from LocalClient.
class BusinessDomainTest : public LocalClient {};

TEST_F(BusinessDomainTest, SeededBusinessGivesEveryPageSomethingToShow) {
    const auto plans = get("/api/plans");
    ASSERT_EQ(plans.size(), 3u);
    // Exactly one of the three plans refuses both providers and plugins. Comparing a json value
    // with false holds only for a boolean false, so a plan with either flag true, or a flag that
    // is not a boolean, is not counted.
    EXPECT_EQ(std::ranges::count_if(
                  plans, [](const json& p) { return p["allow_providers"] == false && p["allow_plugins"] == false; }),
              1);
    for (const auto& plan : plans) {
        EXPECT_GT(plan["period_days"], 0) << plan;
        EXPECT_GT(plan["max_devices"], 0) << plan;
        EXPECT_FALSE(plan["features"].empty()) << plan;
    }

    const auto subscription = get("/api/subscriptions");
    EXPECT_EQ(subscription["plan_id"], "pro");
    EXPECT_EQ(subscription["plan_name"], "Pro");
    EXPECT_EQ(subscription["active"], true);
    EXPECT_EQ(subscription["days_left"], 18);
    // The quota is compared as a whole object, so an extra or missing key fails the check, while
    // the order of the keys does not matter.
    EXPECT_EQ(subscription["quota"], json::parse(R"({"max_devices":5,"max_requests_per_day":5000,)"
                                                  R"("allow_providers":true,"allow_plugins":true})"));

    const auto orders = get("/api/orders");
    ASSERT_EQ(orders.size(), 3u);
    EXPECT_EQ(orders[0]["status"], "pending") << "newest first";
    EXPECT_EQ(orders[0]["amount_cents"], 49'900);
    // paid_at 0 marks an order not yet paid; the two paid orders below carry a time later than
    // their creation.
    EXPECT_EQ(orders[0]["paid_at"], 0);
    // The braced list copies the two older orders into an initializer_list, so one loop checks
    // both.
    for (const auto& order : {orders[1], orders[2]}) {
        EXPECT_EQ(order["status"], "paid");
        EXPECT_GT(order["paid_at"], order["created_at"]);
        EXPECT_EQ(order["tenant"], "tenant-0001");
    }

    const auto usage = get("/api/usage");
    EXPECT_EQ(usage["tenant"], "tenant-0001");
    EXPECT_EQ(usage["plan"], "Pro");
    EXPECT_EQ(usage["active"], true);
    // The pair reads as devices in use, then the plan's limit: three seeded devices against Pro's
    // max_devices of 5. The device test below moves the first number, and subscribing to Team
    // moves the second to 20.
    EXPECT_EQ(usage["devices"], json::parse("[3,5]"));
    EXPECT_GE(usage["counts"].size(), 5u);
    // Only the two order counters are pinned, and they match the seed: three orders placed, two of
    // them paid.
    EXPECT_EQ(usage["counts"]["orders_placed"], 3);
    EXPECT_EQ(usage["counts"]["orders_paid"], 2);

    const auto tenants = get("/api/tenants");
    ASSERT_GE(tenants.size(), 3u);
    // The first tenant is compared whole, every field included, its numeric created_at too.
    EXPECT_EQ(tenants[0], json::parse(R"({"id":"tenant-0001","email":"op@example.org","name":"Operator",)"
                                      R"("role":"owner","status":"active","created_at":1700000000000})"))
        << "the signed-in tenant, as its sign-in answered";
    for (const auto& tenant : tenants) {
        for (const char* key : {"id", "email", "name", "role", "status"}) {
            // get<std::string> throws for a value that is not a string, and gtest reports the
            // throw as a failure, so a non-text field fails the test as well as an empty one.
            EXPECT_FALSE(tenant[key].get<std::string>().empty()) << key << " of " << tenant;
        }
    }
}

// Each operation on a freshly seeded service: the answer's code, then what
// changed, as the list and get operations show it.
TEST_F(BusinessDomainTest, OperationsChangeWhatTheListsShow) {
    using Case = ChangeCase<BusinessDomainTest>;
    // Each case names the operation and gives its method, path and body. Its check receives the
    // fixture, so it can read the lists again after the change, and the data of the answer.
    const Case cases[] = {
        {"subscribe", "POST", "/api/subscriptions", R"({"plan_id":"team"})",
         [](BusinessDomainTest& t, const json& data) {
             EXPECT_EQ(data["plan_id"], "team");
             EXPECT_EQ(data["plan_name"], "Team");
             EXPECT_EQ(data["active"], true);
             EXPECT_EQ(data["days_left"], 30);
             // One Team period is 30 days: the span is 30 * kDay = 2,592,000,000 ms, and days_left
             // counts the same 30 right after subscribing.
             EXPECT_EQ(data["expires_at"].get<std::int64_t>() - data["started_at"].get<std::int64_t>(), 30 * kDay);
             EXPECT_EQ(data["quota"]["max_devices"], 20);
             // A new id rather than the seeded sub-0001: subscribing starts another subscription
             // instead of editing the current one, and the get below returns that new id.
             EXPECT_NE(data["id"], "sub-0001");
             const auto now = t.get("/api/subscriptions");
             EXPECT_EQ(now["id"], data["id"]);
             EXPECT_EQ(now["plan_name"], "Team");
             const auto usage = t.get("/api/usage");
             EXPECT_EQ(usage["plan"], "Team");
             // The devices in use stay at 3, while the limit follows the new plan's quota of 20.
             EXPECT_EQ(usage["devices"], json::parse("[3,20]"));
         }},
        {"subscribe for several periods, to the plan without providers", "POST", "/api/subscriptions",
         R"({"plan_id":"free","periods":3})",
         [](BusinessDomainTest& t, const json& data) {
             // Three periods give 90 days left, and the quota is the whole Free quota, with
             // providers and plugins both off.
             EXPECT_EQ(data["days_left"], 90);
             EXPECT_EQ(data["quota"], json::parse(R"({"max_devices":1,"max_requests_per_day":200,)"
                                                  R"("allow_providers":false,"allow_plugins":false})"));
             EXPECT_EQ(t.get("/api/subscriptions")["plan_name"], "Free");
         }},
        {"order_create", "POST", "/api/orders", R"({"plan_id":"pro"})",
         [](BusinessDomainTest& t, const json& data) {
             // The next id after the three seeded orders.
             EXPECT_EQ(data["id"], "ord-0004");
             EXPECT_EQ(data["plan_id"], "pro");
             // One Pro period costs 9,900 cents. The amount comes from the plan, since the request
             // body names only the plan.
             EXPECT_EQ(data["amount_cents"], 9'900);
             EXPECT_EQ(data["status"], "pending");
             EXPECT_EQ(data["paid_at"], 0);
             EXPECT_EQ(data["tenant"], "tenant-0001");
             const auto orders = t.get("/api/orders");
             ASSERT_EQ(orders.size(), 4u);
             // The new order heads the list, equal in every field, as the newest one.
             EXPECT_EQ(orders[0], data);
             EXPECT_EQ(t.get("/api/usage")["counts"]["orders_placed"], 4);
             EXPECT_EQ(t.get("/api/subscriptions")["plan_name"], "Pro") << "an order is no subscription";
         }},
        {"order_create for several periods", "POST", "/api/orders", R"({"plan_id":"team","periods":12})",
         [](BusinessDomainTest&, const json& data) { EXPECT_EQ(data["amount_cents"], 12 * 49'900); }},
        {"order_pay", "POST", "/api/orders/ord-0003/pay", "{}",
         [](BusinessDomainTest& t, const json& data) {
             EXPECT_EQ(data["id"], "ord-0003");
             EXPECT_EQ(data["status"], "paid");
             EXPECT_GE(data["paid_at"], data["created_at"]);
             // Still the head after paying, so the list is ordered by creation, not by payment.
             EXPECT_EQ(t.get("/api/orders")[0], data);
             EXPECT_EQ(t.get("/api/usage")["counts"]["orders_paid"], 3);
             // A second payment is refused with 409 and leaves paid_at as the first payment set
             // it.
             const auto again = t.call("POST", "/api/orders/ord-0003/pay", "{}");
             EXPECT_EQ(again.envelope["code"], 409);
             EXPECT_EQ(again.envelope["message"], "order `ord-0003` is already paid");
             EXPECT_EQ(t.get("/api/orders")[0]["paid_at"], data["paid_at"]) << "paid once";
         }},
    };
    run_change_cases(cases);
}

// Adding one device moves the count from 3 to 4, and removing the tablet and the phone brings it
// to 2. The limit stays at Pro's 5 throughout.
TEST_F(BusinessDomainTest, UsageCountsTheDevicesInUse) {
    ASSERT_EQ(call("POST", "/api/devices", R"({"name":"Desk PC","platform":"linux"})").envelope["code"], 0);
    EXPECT_EQ(get("/api/usage")["devices"], json::parse("[4,5]"));
    ASSERT_EQ(call("POST", "/api/devices/dev-tablet/remove", "{}").envelope["code"], 0);
    ASSERT_EQ(call("POST", "/api/devices/dev-phone/remove", "{}").envelope["code"], 0);
    EXPECT_EQ(get("/api/usage")["devices"], json::parse("[2,5]"));
    // Counting them is the service's own business: a failure switched on for the devices' list does not reach it.
    ASSERT_TRUE(local->fail("device_list", Failure::service_code()));
    EXPECT_EQ(get("/api/usage")["devices"], json::parse("[2,5]"));
}

TEST_F(BusinessDomainTest, RefusesWhatARealServiceWould) {
    using Case = RefusalCase;
    // Each case gives method, path and body, then the code and message the refusal must carry.
    // Periods of 0 and of 4294967296, which is 2^32, fall just outside 1 to 2^32 - 1. The string
    // "2" gets the body-reading message instead of the range one. An empty body on pay is not
    // JSON, so pay needs "{}". The %2F case shows that the id is percent-decoded to ord/0003
    // before the lookup rather than splitting the path.
    const Case cases[] = {
        {"POST", "/api/subscriptions", R"({"plan_id":"gold"})", 404, "no plan with id `gold`"},
        {"POST", "/api/subscriptions", R"({"plan_id":""})", 400, "`plan_id` must not be empty"},
        {"POST", "/api/subscriptions", R"({"plan_id":"pro","periods":0})", 400,
         "`periods` must be a whole number from 1 to 4294967295"},
        {"POST", "/api/subscriptions", R"({"plan_id":"pro","periods":4294967296})", 400,
         "`periods` must be a whole number from 1 to 4294967295"},
        {"POST", "/api/subscriptions", R"({"plan_id":"pro","periods":"2"})", 400,
         "invalid request body: `periods` must be a whole number"},
        {"POST", "/api/subscriptions", "{}", 400, "invalid request body: missing field `plan_id`"},
        {"POST", "/api/orders", R"({"plan_id":"gold"})", 404, "no plan with id `gold`"},
        {"POST", "/api/orders", R"({"plan_id":""})", 400, "`plan_id` must not be empty"},
        {"POST", "/api/orders", "not json", 400, "invalid request body"},
        {"POST", "/api/orders/ord-9999/pay", "{}", 404, "no order with id `ord-9999`"},
        {"POST", "/api/orders/ord-0001/pay", "{}", 409, "order `ord-0001` is already paid"},
        {"POST", "/api/orders/ord-0003/pay", "", 400, "invalid request body"},
        {"POST", "/api/orders/ord%2F0003/pay", "{}", 404, "no order with id `ord/0003`"},
    };
    // Snapshots taken before the refusals, so the checks after them show that no refusal changed
    // the subscription or any order.
    const auto subscription = get("/api/subscriptions");
    const auto orders = get("/api/orders");
    for (const Case& c : cases) expect_refused(c);
    EXPECT_EQ(get("/api/subscriptions")["id"], subscription["id"]);
    // The order list is compared whole, so even a changed paid_at or status would show.
    EXPECT_EQ(get("/api/orders"), orders);
}

TEST_F(BusinessDomainTest, EveryOperationNeedsATokenAndObeysTheFailureSwitch) {
    // Each entry pairs an operation name with the method, path and body that reach it, and each
    // one is handed to expect_guarded in turn.
    const ListedOperation operations[] = {
        {"plan_list", "GET", "/api/plans", ""},
        {"subscription_get", "GET", "/api/subscriptions", ""},
        {"subscribe", "POST", "/api/subscriptions", R"({"plan_id":"team"})"},
        {"order_list", "GET", "/api/orders", ""},
        {"order_create", "POST", "/api/orders", R"({"plan_id":"pro"})"},
        {"order_pay", "POST", "/api/orders/ord-0003/pay", "{}"},
        {"usage_get", "GET", "/api/usage", ""},
        {"tenant_list", "GET", "/api/tenants", ""},
    };
    for (const ListedOperation& operation : operations) expect_guarded(operation);
    // Only the accepted calls changed anything: one subscription, one order, one payment.
    EXPECT_EQ(get("/api/subscriptions")["plan_name"], "Team");
    const auto orders = get("/api/orders");
    // The three seeded orders plus the one from order_create.
    ASSERT_EQ(orders.size(), 4u);
    // The projection gives each order's status, counted against "paid": the two seeded paid orders
    // plus ord-0003, paid by order_pay.
    EXPECT_EQ(std::ranges::count(orders, json("paid"), [](const json& o) { return o["status"]; }), 3);
}

}  // namespace
}  // namespace orvan::local_service
