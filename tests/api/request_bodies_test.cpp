// Every request body written as compact JSON, byte for byte: member order,
// optional members left out without stray commas, and the value forms.
#include "api/records/request_bodies.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "api/records/body_buffer.hpp"

namespace orvan::api {
namespace {

struct BodyCase {
    const char* name;
    std::string text;
    std::string expected;
};

// Writes the body into a fresh empty string through the `write_json` overload for its type, so the
// result holds only what `write_json` appended.
template <class Body>
std::string text_of(const Body& body) {
    std::string out;
    write_json(out, body);
    return out;
}

// Each case is checked on its own with `EXPECT_EQ`, so one mismatch does not stop the rest, and
// the case name goes into the failure message to show which body broke.
void expect_cases(std::initializer_list<BodyCase> cases) {
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected) << c.name;
}

TEST(RequestBodies, RequiredMembersOnly) {
    expect_cases({
        {"login", text_of(LoginRequest{.email = "a@b.c", .password = "p\"w"}),
         R"({"email":"a@b.c","password":"p\"w"})"},
        {"login empty texts", text_of(LoginRequest{}), R"({"email":"","password":""})"},
        {"setting", text_of(SettingUpdateRequest{.key = "rate_limit_per_min", .value = "60"}),
         R"({"key":"rate_limit_per_min","value":"60"})"},
        {"backup verify", text_of(BackupVerifyRequest{.id = "b-1"}), R"({"id":"b-1"})"},
        {"capability empty", text_of(PluginCapabilityRequest{.capability = ""}), R"({"capability":""})"},
        {"toggle on", text_of(PluginToggleRequest{.enabled = true}), R"({"enabled":true})"},
        {"toggle off", text_of(PluginToggleRequest{.enabled = false}), R"({"enabled":false})"},
        {"device", text_of(DeviceRegisterRequest{.name = "书房电脑", .platform = "windows"}),
         R"({"name":"书房电脑","platform":"windows"})"},
        {"consent", text_of(ConsentCreateRequest{.subject = "s", .expires_at = 0, .utterance = "好的", .formal = true}),
         R"({"subject":"s","expires_at":0,"utterance":"好的","formal":true})"},
        {"breach", text_of(BreachCreateRequest{.violated = "rule\t1", .impact = "none"}),
         R"({"violated":"rule\t1","impact":"none"})"},
    });
}

// Each optional member is written only when set, and a missing one leaves no comma behind. The
// cases put the gap at the end, at the start of the optionals and in the middle. In the provider
// case, `api_key`, `endpoint` and `timeout_ms` are missing between `model` and
// `allow_confidential`. An optional string set to "" counts as present, as `api_key` shows.
// Unsigned maxima come out in full digits: 4294967295 and 18446744073709551615.
TEST(RequestBodies, OptionalMembersLeftOutWithoutStrayCommas) {
    expect_cases({
        {"forget without reason", text_of(ForgetRequest{.subject = "alice"}), R"({"subject":"alice"})"},
        {"forget with reason", text_of(ForgetRequest{.subject = "alice", .reason = "asked"}),
         R"({"subject":"alice","reason":"asked"})"},
        {"plan order without periods", text_of(PlanOrderRequest{.plan_id = "pro"}), R"({"plan_id":"pro"})"},
        {"plan order with periods", text_of(PlanOrderRequest{.plan_id = "pro", .periods = 4294967295u}),
         R"({"plan_id":"pro","periods":4294967295})"},
        {"provider: gap of three in the middle",
         text_of(ProviderCreateRequest{.name = "n", .protocol = "openai", .base_url = "https://x/v1", .model = "m",
                                       .allow_confidential = false, .acknowledge_confidential = false}),
         R"({"name":"n","protocol":"openai","base_url":"https://x/v1","model":"m","allow_confidential":false,"acknowledge_confidential":false})"},
        {"provider: everything",
         text_of(ProviderCreateRequest{.name = "n", .protocol = "p", .base_url = "u", .model = "m", .api_key = "k",
                                       .endpoint = "/e", .timeout_ms = std::numeric_limits<std::uint64_t>::max(),
                                       .allow_confidential = true, .acknowledge_confidential = true}),
         R"({"name":"n","protocol":"p","base_url":"u","model":"m","api_key":"k","endpoint":"/e","timeout_ms":18446744073709551615,"allow_confidential":true,"acknowledge_confidential":true})"},
        {"provider: trailing optionals missing",
         text_of(ProviderCreateRequest{.name = "n", .protocol = "p", .base_url = "u", .model = "m", .api_key = ""}),
         R"({"name":"n","protocol":"p","base_url":"u","model":"m","api_key":""})"},
        {"completion: only max_tokens",
         text_of(CompletionRequest{.provider_id = "p1", .prompt = "你好", .max_tokens = 512}),
         R"({"provider_id":"p1","prompt":"你好","max_tokens":512})"},
        {"completion: no optionals", text_of(CompletionRequest{.provider_id = "p1", .prompt = ""}),
         R"({"provider_id":"p1","prompt":""})"},
        {"inflight without optionals", text_of(InflightCreateRequest{.title = "t", .deadline_ms = 1700000000000}),
         R"({"title":"t","deadline_ms":1700000000000})"},
        {"inflight with rollback only",
         text_of(InflightCreateRequest{.title = "t", .deadline_ms = 1, .rollback_hint = "undo"}),
         R"({"title":"t","deadline_ms":1,"rollback_hint":"undo"})"},
        {"gate without optionals", text_of(GateRequest{.description = "d", .outlet = "email"}),
         R"({"description":"d","outlet":"email"})"},
        {"gate with the last one only",
         text_of(GateRequest{.description = "d", .outlet = "o", .pre_authorized = false}),
         R"({"description":"d","outlet":"o","pre_authorized":false})"},
        {"gate with all",
         text_of(GateRequest{.description = "d", .outlet = "o", .target = "t", .delegated = true, .pre_authorized = true}),
         R"({"description":"d","outlet":"o","target":"t","delegated":true,"pre_authorized":true})"},
        {"halt with empty reason", text_of(HaltRequest{.scope = "all", .reason = ""}),
         R"({"scope":"all","reason":""})"},
        {"halt with value and reason", text_of(HaltRequest{.scope = "s", .value = "v", .reason = "r"}),
         R"({"scope":"s","value":"v","reason":"r"})"},
        {"audit without optionals", text_of(AuditAppendRequest{.kind = "note", .subject = "x"}),
         R"({"kind":"note","subject":"x"})"},
        {"audit with blocked only", text_of(AuditAppendRequest{.kind = "k", .subject = "s", .blocked = true}),
         R"({"kind":"k","subject":"s","blocked":true})"},
    });
}

TEST(RequestBodies, CompletionTemperature) {
    // Fixes the provider and the prompt so that only the temperature member changes from case to
    // case.
    const auto with_temperature = [](float t) {
        return text_of(CompletionRequest{.provider_id = "p", .prompt = "q", .temperature = t});
    };
    // The float 0.7f is written as 0.7, not as the longer digits of the float widened to double.
    // 1.0f keeps its ".0". Small and large values switch to an exponent, as in 1.2e-7 and 2e+13
    // with its plus sign. NaN and both infinities become null, since JSON has no literal for them.
    expect_cases({
        {"0.7", with_temperature(0.7f), R"({"provider_id":"p","prompt":"q","temperature":0.7})"},
        {"1", with_temperature(1.0f), R"({"provider_id":"p","prompt":"q","temperature":1.0})"},
        {"1.2e-7", with_temperature(0.00000012f), R"({"provider_id":"p","prompt":"q","temperature":1.2e-7})"},
        {"2e13", with_temperature(2e13f), R"({"provider_id":"p","prompt":"q","temperature":2e+13})"},
        {"nan", with_temperature(std::numeric_limits<float>::quiet_NaN()),
         R"({"provider_id":"p","prompt":"q","temperature":null})"},
        {"inf", with_temperature(std::numeric_limits<float>::infinity()),
         R"({"provider_id":"p","prompt":"q","temperature":null})"},
        {"-inf", with_temperature(-std::numeric_limits<float>::infinity()),
         R"({"provider_id":"p","prompt":"q","temperature":null})"},
    });
}

// With every optional set, they follow `prompt` in this order: `system`, `temperature`,
// `max_tokens`, `confidential_criteria`, `not_confidential_basis`. A `max_tokens` of 0 is still
// written, which shows that being set, not the value, decides whether a member appears.
TEST(RequestBodies, CompletionWithEveryMember) {
    const CompletionRequest body{.provider_id = "p",
                                 .prompt = "q",
                                 .system = "s",
                                 .temperature = 0.5f,
                                 .max_tokens = 0,
                                 .confidential_criteria = std::vector<std::string>{"a", "b\"c"},
                                 .not_confidential_basis = "public"};
    EXPECT_EQ(text_of(body),
              R"({"provider_id":"p","prompt":"q","system":"s","temperature":0.5,"max_tokens":0,"confidential_criteria":["a","b\"c"],"not_confidential_basis":"public"})");

    // An optional holding an empty vector is present, so it is written as [] rather than left out.
    const CompletionRequest empty_list{.provider_id = "p", .prompt = "q", .confidential_criteria = std::vector<std::string>{}};
    EXPECT_EQ(text_of(empty_list), R"({"provider_id":"p","prompt":"q","confidential_criteria":[]})");
}

// The int64 extremes are written with all their digits. The consent case also shows that `formal`
// defaults to false and is still written, because it is not optional.
TEST(RequestBodies, SignedIntegersInFull) {
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    expect_cases({
        {"negative deadline", text_of(InflightCreateRequest{.title = "t", .deadline_ms = -5}),
         R"({"title":"t","deadline_ms":-5})"},
        {"smallest expiry", text_of(ConsentCreateRequest{.subject = "s", .expires_at = min, .utterance = "u"}),
         R"({"subject":"s","expires_at":-9223372036854775808,"utterance":"u","formal":false})"},
        {"largest deadline", text_of(InflightCreateRequest{.title = "t", .deadline_ms = max}),
         R"({"title":"t","deadline_ms":9223372036854775807})"},
    });
}

// The payload is written inline as nested JSON, not as a quoted string. The object was built in
// the order n, list, flag but comes out as flag, list, n, so its members are written sorted by
// key. `device_id` follows the payload.
TEST(RequestBodies, AuditPayloadIsWrittenAsAJsonValue) {
    const json::Value payload = json::make_object({
        {"n", json::Value{2.5}},
        {"list", json::Value{json::Array{json::Value{std::int64_t{-1}}, json::Value{"x"}}}},
        {"flag", json::Value{false}},
    });
    EXPECT_EQ(text_of(AuditAppendRequest{.kind = "k", .subject = "s", .payload = payload, .device_id = "d"}),
              R"({"kind":"k","subject":"s","payload":{"flag":false,"list":[-1,"x"],"n":2.5},"device_id":"d"})");
    // A payload that holds null is a value, so it is written.
    EXPECT_EQ(text_of(AuditAppendRequest{.kind = "k", .subject = "s", .payload = json::Value{}}),
              R"({"kind":"k","subject":"s","payload":null})");
}

TEST(RequestBodies, EmptyObjectBody) {
    // `write_body` also takes a bare `json::Value`, and an empty `Object` gives exactly {}.
    EXPECT_EQ(write_body(json::Value{json::Object{}}), "{}");
}

// `write_body` must give the same bytes as `write_json` into an empty string. The capacity check
// shows that it reserves at least `kBodyBufferCapacity` up front, even for the 15-byte
// {"subject":"s"}.
TEST(RequestBodies, WriteBodyGivesTheSameTextInABufferOf128Bytes) {
    const ForgetRequest body{.subject = "s"};
    const std::string text = write_body(body);
    EXPECT_EQ(text, text_of(body));
    EXPECT_GE(text.capacity(), kBodyBufferCapacity);

    // A body longer than the first buffer grows it and loses nothing.
    const std::string long_subject(1000, 'x');
    // The 1000-character subject is longer than the first reserve, and the expected text requires
    // every byte of it after the buffer grows.
    EXPECT_EQ(write_body(ForgetRequest{.subject = long_subject}), "{\"subject\":\"" + long_subject + "\"}");
}

}  // namespace
}  // namespace orvan::api
