// The assets and business domains read by the console's own API operations:
// every answer converts into the record its page reads, and holds what the
// page shows and what its success texts are made of.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "api/client/operations_assets.hpp"
#include "api/client/operations_business.hpp"
#include "api/client/operations_system.hpp"
#include "console_client.hpp"

namespace orvan::local_service {
namespace {

// token, run and text_at come from ConsoleClient. The expected ids and counts assume the service
// as it is seeded for each test.
class AssetsBusinessConsoleTest : public ConsoleClient {};

TEST_F(AssetsBusinessConsoleTest, AssetPagesReadTheirRecords) {
    // provider_list converts the answer into typed records. Three providers are seeded, and the
    // first is mp-0001.
    const auto providers = run(api::provider_list(token));
    ASSERT_TRUE(providers) << providers.error();
    ASSERT_EQ(providers->size(), 3u);
    EXPECT_EQ(providers->front().id, "mp-0001");
    EXPECT_FALSE(providers->front().model.empty());

    const auto plugins = run(api::plugin_list(token));
    ASSERT_TRUE(plugins) << plugins.error();
    ASSERT_EQ(plugins->size(), 4u);
    // Plugins are read by key through text_at, as JSON values rather than typed records.
    EXPECT_EQ(text_at(plugins->front(), "id"), "calendar-sync");
    EXPECT_EQ(text_at(plugins->front(), "name"), "Calendar sync");

    const auto devices = run(api::device_list(token));
    ASSERT_TRUE(devices) << devices.error();
    EXPECT_EQ(devices->primary, "dev-laptop");
    ASSERT_EQ(devices->devices.size(), 3u);
    EXPECT_EQ(devices->devices[0].role_label, "主设备");
    EXPECT_TRUE(devices->devices[0].online);
}

TEST_F(AssetsBusinessConsoleTest, AssetActionsAnswerWhatTheSuccessTextsShow) {
    // The three seeded providers make the new one mp-0004.
    const auto created = run(api::provider_create(
        token, {.name = "Lab", .protocol = "openai", .base_url = "https://lab.example/v1", .model = "m-1",
                .api_key = "k", .allow_confidential = false, .acknowledge_confidential = false}));
    ASSERT_TRUE(created) << created.error();
    EXPECT_EQ(created->id, "mp-0004");

    // The answer's source joins the provider's name and model with a slash. Its text repeats the
    // model, the prompt and max_tokens.
    const auto answer =
        run(api::model_completion(token, {.provider_id = created->id, .prompt = "ping", .max_tokens = 512}));
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->source, "Lab/m-1");
    EXPECT_EQ(answer->text, "Test answer from m-1 to \"ping\", within 512 tokens.");
    const auto unknown = run(api::model_completion(token, {.provider_id = "mp-9999", .prompt = "ping"}));
    ASSERT_FALSE(unknown);
    // A service refusal reaches the caller as "[code] message".
    EXPECT_EQ(unknown.error(), "[404] no provider with id `mp-9999`");

    const auto deleted = run(api::provider_delete(token, created->id));
    EXPECT_TRUE(deleted) << deleted.error();

    // These calls only report success or failure. What they change is checked in the domain tests.
    EXPECT_TRUE(run(api::plugin_grant(token, "web-clipper", {.capability = "files.write"})));
    EXPECT_TRUE(run(api::plugin_revoke(token, "web-clipper", {.capability = "files.write"})));
    EXPECT_TRUE(run(api::plugin_toggle(token, "web-clipper", true)));
    EXPECT_TRUE(run(api::plugin_unload(token, "web-clipper")));

    // The order of the calls matters. The new device is promoted, then dev-tablet is removed, so
    // the list shows dev-0001 as primary. A removed device stays listed with removed set, here at
    // index 2.
    const auto registered = run(api::device_register(token, {.name = "Desk PC", .platform = "windows"}));
    ASSERT_TRUE(registered) << registered.error();
    EXPECT_EQ(registered->id, "dev-0001");
    EXPECT_TRUE(run(api::device_heartbeat(token, registered->id)));
    EXPECT_TRUE(run(api::device_promote(token, registered->id)));
    EXPECT_TRUE(run(api::device_remove(token, "dev-tablet")));
    const auto devices = run(api::device_list(token));
    ASSERT_TRUE(devices) << devices.error();
    EXPECT_EQ(devices->primary, "dev-0001");
    EXPECT_TRUE(devices->devices[2].removed);
}

TEST_F(AssetsBusinessConsoleTest, BusinessPagesReadTheirRecords) {
    const auto plans = run(api::plan_list(token));
    ASSERT_TRUE(plans) << plans.error();
    ASSERT_EQ(plans->size(), 3u);
    EXPECT_EQ(plans->front().name, "Free");
    EXPECT_FALSE(plans->front().allow_providers);

    const auto subscription = run(api::subscription_get(token));
    ASSERT_TRUE(subscription) << subscription.error();
    EXPECT_EQ(subscription->plan_name, "Pro");
    EXPECT_TRUE(subscription->active);
    EXPECT_EQ(subscription->quota.max_devices, 5u);

    const auto orders = run(api::order_list(token));
    ASSERT_TRUE(orders) << orders.error();
    ASSERT_EQ(orders->size(), 3u);
    EXPECT_EQ(orders->front().status, "pending");

    const auto usage = run(api::usage_get(token));
    ASSERT_TRUE(usage) << usage.error();
    EXPECT_EQ(usage->plan, "Pro");
    // Three devices are in use out of the five allowed, matching quota.max_devices above.
    EXPECT_EQ(usage->devices, (std::pair<std::size_t, std::uint32_t>{3, 5}));
    // at() throws when the key is absent, which fails the test instead of reading a default.
    EXPECT_EQ(usage->counts.at("orders_paid"), 2u);

    const auto tenants = run(api::tenant_list(token));
    ASSERT_TRUE(tenants) << tenants.error();
    ASSERT_GE(tenants->size(), 3u);
    EXPECT_EQ(tenants->front().email, "op@example.org");
}

TEST_F(AssetsBusinessConsoleTest, BusinessActionsAnswerWhatTheSuccessTextsShow) {
    const auto subscribed = run(api::subscribe(token, {.plan_id = "team"}));
    ASSERT_TRUE(subscribed) << subscribed.error();
    EXPECT_EQ(subscribed->plan_name, "Team");
    // A new subscription runs for 30 days.
    EXPECT_EQ(subscribed->days_left, 30);

    const auto ordered = run(api::order_create(token, {.plan_id = "pro"}));
    ASSERT_TRUE(ordered) << ordered.error();
    // The three seeded orders make the new one ord-0004.
    EXPECT_EQ(ordered->id, "ord-0004");
    const auto paid = run(api::order_pay(token, ordered->id));
    ASSERT_TRUE(paid) << paid.error();
    EXPECT_EQ(paid->id, "ord-0004");
    EXPECT_EQ(paid->status, "paid");

    // Paying the same order twice is refused with 409, and an unknown plan with 404. Both reach
    // the caller as "[code] message".
    const auto twice = run(api::order_pay(token, ordered->id));
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error(), "[409] order `ord-0004` is already paid");
    const auto unknown_plan = run(api::subscribe(token, {.plan_id = "gold"}));
    ASSERT_FALSE(unknown_plan);
    EXPECT_EQ(unknown_plan.error(), "[404] no plan with id `gold`");
}

}  // namespace
}  // namespace orvan::local_service
