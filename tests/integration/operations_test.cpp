// Every API operation against the local service: its method, target (path and
// query), whether it sends the token, its body bytes, and that it converts a
// minimal valid `data` of its result kind. Then the ids and slugs: one
// encoded path segment each, and dot segments refused before sending.
#include <gtest/gtest.h>

#include <functional>

#include "api/client/operations_assets.hpp"
#include "api/client/operations_business.hpp"
#include "api/client/operations_kernel.hpp"
#include "api/client/operations_site.hpp"
#include "api/client/operations_system.hpp"
#include "integration/service_fixture.hpp"

namespace orvan::testing {
namespace {

using namespace std::string_literals;
using Outcome = std::expected<void, std::string>;
using Call = std::function<Outcome(orvan::async::QueueExecutor&)>;

// Token-sending operations must carry exactly one Authorization header whose value is "Bearer
// tok-9"; the table test checks this.
const std::string kToken = "tok-9";
// An id that needs every kind of encoding: a blank, a slash, a question
// mark, a number sign and a non-ASCII character.
const std::string kId = "id 1/?#é";
// Each byte outside the kept set is percent-encoded: blank %20, slash %2F, question mark %3F,
// number sign %23, and é as its two UTF-8 bytes %C3%A9. The id therefore stays one path segment
// and adds no extra slash, query or fragment to the target.
const std::string kEncodedId = "id%201%2F%3F%23%C3%A9";

// Runs the operation and keeps only whether it succeeded.
template <class Make>
Call erased(Make make) {
    // make is captured by value and called only when the Call runs. Each run therefore builds a
    // fresh task, and no request exists before the case executes.
    return [make](orvan::async::QueueExecutor& executor) -> Outcome {
        // The operation's own result type is dropped here. This is what lets one table hold
        // operations with different result kinds behind the same Call signature.
        auto result = orvan::async::run_to_completion(executor, make());
        // The error text is passed on unchanged, so tests can compare whole messages such as the
        // builder error.
        if (!result) return std::unexpected(result.error());
        return {};
    };
}

// Each row holds one operation together with the request it must send and the `data` the stub
// answers with.
struct OperationCase {
    // The name also becomes the suffix of the generated test name (see the instantiation below).
    // It must therefore be unique and use only letters, digits and underscores.
    std::string name;
    Call call;
    std::string method;
    std::string target;
    // When false, the request must have no Authorization header at all, not even an empty one.
    bool sends_token;
    // This separates "no body" from a body of "{}". The none case also requires that Content-Type
    // and Content-Length are both absent.
    std::optional<std::string> body;  // none: no body at all
    // This is passed to Answer::envelope. Rows that have no result, such as kernel_halt, use none
    // and must still succeed.
    std::optional<std::string> data;  // a minimal valid `data`; none: the envelope has none
};

// gtest prints a parameter with this in failure messages. Printing only the name keeps the
// std::function member out of the output.
void PrintTo(const OperationCase& c, std::ostream* out) { *out << c.name; }

// This comes from the local service itself, so the status view's shape matches what that service
// produces.
const std::string kStatusView = orvan::local_service::AccountService::status_view_json();
// The tenant record is reused inside both tenant_list's data and auth_login's data.
const std::string kTenant = R"({"id":"t1","email":"a@b.c","name":"A","role":"owner","status":"active"})";
// This is the body the client writes for page(). Fields page() leaves unset still appear, at the
// values shown: empty content, published false, order 0 and updated_at 0.
const std::string kSitePageJson =
    R"({"slug":"home","title":"Home","content":"","seo_title":"S","published":false,"order":0,"updated_at":0})";
const std::string kSitePostJson =
    R"({"slug":"p1","title":"T","summary":"","content":"","tags":["a"],"published":true,"at_ms":0})";

// The designated initializer sets only slug, title and seo_title. Everything else keeps its
// default, which is what kSitePageJson expects.
api::SitePage page() { return {.slug = "home", .title = "Home", .seo_title = "S"}; }
api::SitePost post() { return {.slug = "p1", .title = "T", .tags = {"a"}, .published = true}; }

// Some operations get a second row that varies one input: audit_list with a kind, plugin_toggle
// off, and site_nav_save with an empty list.
std::vector<OperationCase> all_operations() {
    using namespace api;
    // The leading slash lets rows append the id as a segment and then a suffix, for example
    // "/api/plugins" + id_path + "/grant".
    const std::string id_path = "/" + kEncodedId;
    return {
        // Kernel
        {"kernel_status_get", erased([] { return kernel_status_get(kToken); }), "GET", "/api/kernel/status", true,
         std::nullopt, kStatusView},
        {"audit_list", erased([] { return audit_list(kToken, {}); }), "GET", "/api/kernel/audit?limit=100&offset=0",
         true, std::nullopt, R"([{"kind":"note","subject":"s"}])"},
        {"audit_list_with_kind", erased([] { return audit_list(kToken, {.limit = 20, .offset = 40, .kind = "a b/c"}); }),
         "GET", "/api/kernel/audit?limit=20&offset=40&kind=a%20b%2Fc", true, std::nullopt, "[]"},
        {"audit_append", erased([] { return audit_append(kToken, {.kind = "note", .subject = "s"}); }), "POST",
         "/api/kernel/audit", true, R"({"kind":"note","subject":"s"})", R"("e-1")"},
        {"audit_forget", erased([] { return audit_forget(kToken, {.subject = "alice"}); }), "POST",
         "/api/kernel/forget", true, R"({"subject":"alice"})", R"({"cleared":2,"note":"n"})"},
        {"inflight_list", erased([] { return inflight_list(kToken); }), "GET", "/api/kernel/inflight", true,
         std::nullopt, R"([{"title":"t"}])"},
        {"inflight_create", erased([] { return inflight_create(kToken, {.title = "t", .deadline_ms = 5}); }), "POST",
         "/api/kernel/inflight", true, R"({"title":"t","deadline_ms":5})", R"("i-1")"},
        {"inflight_sweep", erased([] { return inflight_sweep(kToken); }), "POST", "/api/kernel/inflight/sweep", true,
         "{}", "{}"},
        {"consent_list", erased([] { return consent_list(kToken); }), "GET", "/api/kernel/consents", true,
         std::nullopt, R"([{"any":1},2])"},
        {"consent_create",
         erased([] { return consent_create(kToken, {.subject = "s", .utterance = "u", .formal = true}); }), "POST",
         "/api/kernel/consents", true, R"({"subject":"s","expires_at":0,"utterance":"u","formal":true})", "null"},
        {"consent_revoke", erased([] { return consent_revoke(kToken, kId); }), "DELETE",
         "/api/kernel/consents" + id_path + "/revoke", true, std::nullopt, std::nullopt},
        {"gate_check", erased([] { return gate_check(kToken, {.description = "d", .outlet = "o"}); }), "POST",
         "/api/kernel/gate", true, R"({"description":"d","outlet":"o"})", "{}"},
        {"kernel_halt", erased([] { return kernel_halt(kToken, {.scope = "all"}); }), "POST", "/api/kernel/halt",
         true, R"({"scope":"all"})", std::nullopt},
        {"kernel_resume", erased([] { return kernel_resume(kToken); }), "POST", "/api/kernel/resume", true, "{}",
         std::nullopt},
        {"breach_list", erased([] { return breach_list(kToken); }), "GET", "/api/kernel/breaches", true,
         std::nullopt, "[]"},
        {"breach_create", erased([] { return breach_create(kToken, {.violated = "r", .impact = "i"}); }), "POST",
         "/api/kernel/breaches", true, R"({"violated":"r","impact":"i"})", R"({"id":"b"})"},
        {"backup_list", erased([] { return backup_list(kToken); }), "GET", "/api/kernel/backups", true,
         std::nullopt, "[{}]"},
        {"backup_create", erased([] { return backup_create(kToken); }), "POST", "/api/kernel/backups", true, "{}",
         "{}"},
        {"backup_verify", erased([] { return backup_verify(kToken, {.id = "b1"}); }), "POST",
         "/api/kernel/backups/verify", true, R"({"id":"b1"})", "{}"},
        {"kernel_metrics_get", erased([] { return kernel_metrics_get(kToken); }), "GET", "/api/kernel/metrics", true,
         std::nullopt, "{}"},
        // Assets
        {"provider_list", erased([] { return provider_list(kToken); }), "GET", "/api/providers", true, std::nullopt,
         "[{}]"},
        {"provider_create",
         erased([] {
             // The expected body lists keys in the same order as the initializer here: name,
             // protocol, base_url, model.
             return provider_create(kToken,
                                    {.name = "n", .protocol = "openai", .base_url = "https://m.example", .model = "m"});
         }),
         "POST", "/api/providers", true, R"({"name":"n","protocol":"openai","base_url":"https://m.example","model":"m"})",
         "{}"},
        {"provider_delete", erased([] { return provider_delete(kToken, kId); }), "DELETE", "/api/providers" + id_path,
         true, std::nullopt, std::nullopt},
        {"model_completion",
         erased([] { return model_completion(kToken, {.provider_id = "p", .prompt = "hi", .temperature = 0.5f}); }),
         "POST", "/api/models/completions", true, R"({"provider_id":"p","prompt":"hi","temperature":0.5})", "{}"},
        {"plugin_list", erased([] { return plugin_list(kToken); }), "GET", "/api/plugins", true, std::nullopt,
         R"([{"id":"x"}])"},
        {"plugin_grant", erased([] { return plugin_grant(kToken, kId, {.capability = "net"}); }), "POST",
         "/api/plugins" + id_path + "/grant", true, R"({"capability":"net"})", "true"},
        {"plugin_revoke", erased([] { return plugin_revoke(kToken, kId, {.capability = "net"}); }), "POST",
         "/api/plugins" + id_path + "/revoke", true, R"({"capability":"net"})", "null"},
        {"plugin_toggle", erased([] { return plugin_toggle(kToken, kId, true); }), "POST",
         "/api/plugins" + id_path + "/toggle", true, R"({"enabled":true})", std::nullopt},
        {"plugin_toggle_off", erased([] { return plugin_toggle(kToken, kId, false); }), "POST",
         "/api/plugins" + id_path + "/toggle", true, R"({"enabled":false})", "{}"},
        {"plugin_unload", erased([] { return plugin_unload(kToken, kId); }), "POST",
         "/api/plugins" + id_path + "/unload", true, "{}", R"("unloaded")"},
        {"device_list", erased([] { return device_list(kToken); }), "GET", "/api/devices", true, std::nullopt, "{}"},
        {"device_register", erased([] { return device_register(kToken, {.name = "pc", .platform = "linux"}); }),
         "POST", "/api/devices", true, R"({"name":"pc","platform":"linux"})", "{}"},
        {"device_heartbeat", erased([] { return device_heartbeat(kToken, kId); }), "POST",
         "/api/devices" + id_path + "/heartbeat", true, "{}", std::nullopt},
        {"device_promote", erased([] { return device_promote(kToken, kId); }), "POST",
         "/api/devices" + id_path + "/promote", true, "{}", "null"},
        {"device_remove", erased([] { return device_remove(kToken, kId); }), "POST",
         "/api/devices" + id_path + "/remove", true, "{}", R"([1])"},
        // Business
        {"plan_list", erased([] { return plan_list(kToken); }), "GET", "/api/plans", true, std::nullopt,
         R"([{"id":"pro","name":"Pro"}])"},
        {"subscription_get", erased([] { return subscription_get(kToken); }), "GET", "/api/subscriptions", true,
         std::nullopt, "{}"},
        {"subscribe", erased([] { return subscribe(kToken, {.plan_id = "pro", .periods = 2}); }), "POST",
         "/api/subscriptions", true, R"({"plan_id":"pro","periods":2})", "{}"},
        {"order_list", erased([] { return order_list(kToken); }), "GET", "/api/orders", true, std::nullopt, "[]"},
        {"order_create", erased([] { return order_create(kToken, {.plan_id = "pro"}); }), "POST", "/api/orders", true,
         R"({"plan_id":"pro"})", "{}"},
        {"order_pay", erased([] { return order_pay(kToken, kId); }), "POST", "/api/orders" + id_path + "/pay", true,
         "{}", R"({"id":"o1","status":"paid"})"},
        {"usage_get", erased([] { return usage_get(kToken); }), "GET", "/api/usage", true, std::nullopt, "{}"},
        {"tenant_list", erased([] { return tenant_list(kToken); }), "GET", "/api/tenants", true, std::nullopt,
         "[" + kTenant + "]"},
        // Site
        {"site_page_list", erased([] { return site_page_list(kToken); }), "GET", "/api/site/pages", true,
         std::nullopt, R"([{"slug":"s","title":"t"}])"},
        {"site_page_create", erased([] { return site_page_create(kToken, page()); }), "POST", "/api/site/pages", true,
         kSitePageJson, R"({"slug":"home","title":"Home"})"},
        {"site_page_delete", erased([] { return site_page_delete(kToken, kId); }), "DELETE",
         "/api/site/pages" + id_path, true, std::nullopt, std::nullopt},
        {"site_post_list", erased([] { return site_post_list(kToken); }), "GET", "/api/site/posts", true,
         std::nullopt, R"([{"slug":"s","title":"t"}])"},
        {"site_post_publish", erased([] { return site_post_publish(kToken, post()); }), "POST", "/api/site/posts",
         true, kSitePostJson, R"({"slug":"p1","title":"T"})"},
        {"site_post_delete", erased([] { return site_post_delete(kToken, kId); }), "DELETE",
         "/api/site/posts" + id_path, true, std::nullopt, "null"},
        {"site_nav_list", erased([] { return site_nav_list(kToken); }), "GET", "/api/site/nav", true, std::nullopt,
         R"([{"label":"首页","href":"/"}])"},
        {"site_nav_save",
         erased([] {
             // The non-ASCII label is written as raw UTF-8 in the body, not as escapes. The first
             // entry, which sets neither order nor external, is written with order 0 and external
             // false.
             return site_nav_save(kToken, {{.label = "首页", .href = "/"}, {.label = "Docs", .href = "https://d", .order = 2, .external = true}});
         }),
         "POST", "/api/site/nav", true,
         R"([{"label":"首页","href":"/","order":0,"external":false},{"label":"Docs","href":"https://d","order":2,"external":true}])",
         std::nullopt},
        {"site_nav_save_empty", erased([] { return site_nav_save(kToken, {}); }), "POST", "/api/site/nav", true, "[]",
         "{}"},
        {"site_overview_get", erased([] { return site_overview_get(); }), "GET", "/api/site/overview", false,
         std::nullopt, "{}"},
        // System and sign-in
        {"settings_get", erased([] { return settings_get(kToken); }), "GET", "/api/settings", true, std::nullopt,
         "{}"},
        {"settings_set", erased([] { return settings_set(kToken, {.key = "rate_limit_per_min", .value = "60"}); }),
         "POST", "/api/settings", true, R"({"key":"rate_limit_per_min","value":"60"})", std::nullopt},
        {"release_list", erased([] { return release_list(); }), "GET", "/api/releases", false, std::nullopt, "[{}]"},
        {"health_get", erased([] { return health_get(); }), "GET", "/api/health", false, std::nullopt,
         R"({"ok":true})"},
        {"auth_login", erased([] { return auth_login({.email = "a@b.c", .password = "pw"}); }), "POST",
         "/api/auth/login", false, R"({"email":"a@b.c","password":"pw"})",
         R"({"token":"t","ttl_hours":1,"tenant":)" + kTenant + "}"},
    };
}

// This combines the service fixture with one OperationCase per generated test.
class EveryOperation : public ServiceTest, public ::testing::WithParamInterface<OperationCase> {};

// The stub answers only at the row's method and target. The single request the service saw is then
// compared field by field with the row.
TEST_P(EveryOperation, SendsItsRequestAndConvertsItsResult) {
    const auto& c = GetParam();
    service.on(c.method, c.target, Answer::envelope(0, "ok", c.data));

    const Outcome outcome = c.call(executor);
    // gtest streams this message only when the expectation fails, so error() is called only on a
    // failed outcome.
    EXPECT_TRUE(outcome) << outcome.error();

    // Every row sends exactly one request, and this takes its captured method, target, headers and
    // body.
    const auto seen = only_request();
    EXPECT_EQ(seen.method, c.method);
    EXPECT_EQ(seen.target, c.target);
    // Every operation in the table asks for JSON with exactly one Accept value.
    EXPECT_EQ(seen.header_values("Accept"), std::vector<std::string>{"application/json"});
    if (c.sends_token) {
        EXPECT_EQ(seen.header_values("Authorization"), std::vector<std::string>{"Bearer " + kToken});
    } else {
        // A count of zero also rules out an empty or blank Authorization header.
        EXPECT_EQ(seen.header_count("Authorization"), 0u);
    }
    if (c.body) {
        // The body is compared byte for byte, so key order and number formatting (for example 0.5
        // for the float temperature) are fixed.
        EXPECT_EQ(seen.body, *c.body);
        EXPECT_EQ(seen.header_values("Content-Type"), std::vector<std::string>{"application/json"});
    } else {
        // Operations without a body, GET and DELETE included, must send neither Content-Type nor a
        // "Content-Length: 0" header.
        EXPECT_EQ(seen.body, "");
        EXPECT_EQ(seen.header_count("Content-Type"), 0u);
        EXPECT_EQ(seen.header_count("Content-Length"), 0u);
    }
}

// The lambda names each instance after its row, for example
// Table/EveryOperation.SendsItsRequestAndConvertsItsResult/audit_list.
INSTANTIATE_TEST_SUITE_P(Table, EveryOperation, ::testing::ValuesIn(all_operations()),
                         [](const auto& info) { return info.param.name; });

// The operations whose result is nothing accept whatever `data` holds.
TEST_F(ServiceTest, OperationsWithoutResultIgnoreAnyData) {
    // Each stub's data has a shape unrelated to anything: an object with mixed values, a bare
    // string, and a number.
    service.on("*", "/api/kernel/halt", Answer::data(R"({"whatever":[1,"x",null]})"));
    service.on("*", "/api/devices/d/heartbeat", Answer::data(R"("text")"));
    service.on("*", "/api/providers/d", Answer::data("12"));
    // All three calls still succeed, so for these operations `data` is not converted at all.
    EXPECT_TRUE(run(api::kernel_halt(kToken, {.scope = "all"})));
    EXPECT_TRUE(run(api::device_heartbeat(kToken, "d")));
    EXPECT_TRUE(run(api::provider_delete(kToken, "d")));
}

// audit_append and inflight_create return text. An envelope without data reads as null and is
// refused, and so is the number 7. The parser's message follows the "数据解析失败：" prefix.
TEST_F(ServiceTest, TextResultsNeedAJsonString) {
    service.on("POST", "/api/kernel/audit", Answer::envelope(0, "ok"));
    EXPECT_EQ(run(api::audit_append(kToken, {.kind = "k", .subject = "s"})),
              std::unexpected("数据解析失败：invalid type: null, expected a string"s));
    service.on("POST", "/api/kernel/inflight", Answer::data("7"));
    EXPECT_EQ(run(api::inflight_create(kToken, {.title = "t"})),
              std::unexpected("数据解析失败：invalid type: integer `7`, expected a string"s));
}

// Unlike the no-result operations, a struct result and a list result both refuse a null `data`.
TEST_F(ServiceTest, RecordResultsRejectNullData) {
    service.on("GET", "/api/subscriptions", Answer::data("null"));
    EXPECT_EQ(run(api::subscription_get(kToken)),
              std::unexpected("数据解析失败：invalid type: null, expected struct SubscriptionView"s));
    service.on("GET", "/api/plans", Answer::data("null"));
    EXPECT_EQ(run(api::plan_list(kToken)), std::unexpected("数据解析失败：invalid type: null, expected a sequence"s));
}

// This checks converted values, not just success: a nested list keeps its order and a bool inside
// its second element.
TEST_F(ServiceTest, ConvertedValuesArriveIntact) {
    service.on("GET", "/api/devices", Answer::data(R"({"primary":"d2","devices":[{"id":"d1"},{"id":"d2","online":true}]})"));
    const auto devices = run(api::device_list(kToken));
    ASSERT_TRUE(devices) << devices.error();
    EXPECT_EQ(devices->primary, "d2");
    ASSERT_EQ(devices->devices.size(), 2u);
    EXPECT_TRUE(devices->devices[1].online);

    // This is the same Answer type the fixture exposes, written with its full namespace.
    service.on("POST", "/api/auth/login", orvan::local_service::Answer::data(
        R"({"token":"abc","ttl_hours":72,"tenant":)" + kTenant + "}"));
    const auto signed_in = run(api::auth_login({.email = "a@b.c", .password = "pw"}));
    ASSERT_TRUE(signed_in) << signed_in.error();
    EXPECT_EQ(signed_in->token, "abc");
    EXPECT_EQ(signed_in->tenant.email, "a@b.c");
}

// Each operation on one object, given an id or slug.
std::vector<std::pair<std::string, std::function<Call(std::string)>>> object_operations() {
    using namespace api;
    // The result turns an operation that takes an id into a factory of Calls. The id is captured
    // by value, so each Call owns its copy after the loop variable is gone.
    auto make = [](auto operation) {
        return [operation](std::string id) { return erased([operation, id] { return operation(id); }); };
    };
    return {
        {"consent_revoke", make([](std::string id) { return consent_revoke(kToken, id); })},
        {"provider_delete", make([](std::string id) { return provider_delete(kToken, id); })},
        {"plugin_grant", make([](std::string id) { return plugin_grant(kToken, id, {.capability = "c"}); })},
        {"plugin_revoke", make([](std::string id) { return plugin_revoke(kToken, id, {.capability = "c"}); })},
        {"plugin_toggle", make([](std::string id) { return plugin_toggle(kToken, id, true); })},
        {"plugin_unload", make([](std::string id) { return plugin_unload(kToken, id); })},
        {"device_heartbeat", make([](std::string id) { return device_heartbeat(kToken, id); })},
        {"device_promote", make([](std::string id) { return device_promote(kToken, id); })},
        {"device_remove", make([](std::string id) { return device_remove(kToken, id); })},
        {"order_pay", make([](std::string id) { return order_pay(kToken, id); })},
        {"site_page_delete", make([](std::string id) { return site_page_delete(kToken, id); })},
        {"site_post_delete", make([](std::string id) { return site_post_delete(kToken, id); })},
        {"site_page_update", make([](std::string id) { return site_page_update(kToken, id, page()); })},
    };
}

// All 13 object operations, each given "." and "..", must fail with the builder error. The zero
// request count afterwards shows that every refusal happened before anything was sent.
TEST_F(ServiceTest, DotSegmentIdsAreRefusedWithoutSending) {
    for (const auto& [name, operation] : object_operations()) {
        // Each id is copied into a std::string so it matches the std::string parameter of the
        // factory.
        for (const std::string id : {".", ".."}) {
            const Outcome outcome = operation(id)(executor);
            // The name and id are streamed so a failure shows which operation and which dot
            // segment it was.
            EXPECT_EQ(outcome, std::unexpected("网络错误：builder error"s)) << name << " " << id;
        }
    }
    EXPECT_EQ(service.request_count(), 0u);
}

// DELETE "/api/providers/" would address the whole collection; an empty id
// elsewhere leaves a path of its own ("/api/devices//remove") and is sent.
TEST_F(ServiceTest, ProviderDeleteRefusesAnEmptyIdWithoutSending) {
    // The empty id leaves two slashes in a row, and the stub is registered at exactly that target.
    service.on("POST", "/api/devices//remove", Answer::data("{}"));
    // Only provider_delete refuses the empty id. device_remove on the next line sends it.
    EXPECT_EQ(run(api::provider_delete(kToken, "")), std::unexpected("网络错误：builder error"s));
    EXPECT_TRUE(run(api::device_remove(kToken, "")));
    const auto seen = service.requests();
    // One request means the refused provider_delete never reached the service.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target, "/api/devices//remove");
}

// An empty slug would address "/api/site/pages/" or "/api/site/posts/", the
// whole collection: refused before sending, the page update included.
TEST_F(ServiceTest, SitePageAndPostOperationsRefuseAnEmptySlugWithoutSending) {
    // All three calls are refused, and the request count of zero shows none of them was sent.
    EXPECT_EQ(run(api::site_page_delete(kToken, "")), std::unexpected("网络错误：builder error"s));
    EXPECT_EQ(run(api::site_post_delete(kToken, "")), std::unexpected("网络错误：builder error"s));
    EXPECT_EQ(run(api::site_page_update(kToken, "", page())), std::unexpected("网络错误：builder error"s));
    EXPECT_EQ(service.request_count(), 0u);
}

// Letters, digits, '-', '.', '_' and '~' are left unencoded. "..." is not a dot segment, so it
// passes unchanged instead of being refused.
TEST_F(ServiceTest, IdsOfKeptCharactersGoInUnchanged) {
    service.on("DELETE", "/api/providers/A-z_0.9~", Answer::envelope(0, "ok"));
    service.on("POST", "/api/orders/.../pay", Answer::data("{}"));
    // Each '%' in the id "%2E%2E" is encoded as %25, which gives %252E%252E. It does not decode to
    // "..".
    service.on("POST", "/api/devices/%252E%252E/remove", Answer::data("{}"));
    EXPECT_TRUE(run(api::provider_delete(kToken, "A-z_0.9~")));
    EXPECT_TRUE(run(api::order_pay(kToken, "...")));
    // "%2E%2E" is a different id from "..": it is encoded again and stays one segment.
    EXPECT_TRUE(run(api::device_remove(kToken, "%2E%2E")));
    // Requests are listed in the order they were sent, so each index maps to one of the three
    // calls above.
    const auto seen = service.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].target, "/api/providers/A-z_0.9~");
    EXPECT_EQ(seen[1].target, "/api/orders/.../pay");
    EXPECT_EQ(seen[2].target, "/api/devices/%252E%252E/remove");
}

}  // namespace
}  // namespace orvan::testing
