// The local service seen from a plain socket: its routing, the token check,
// what each kernel operation does to the state (seen through the list
// operations), the refusals, and the failure switch.
#include "local_service/server.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "local_client.hpp"

namespace orvan::local_service {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Adds `status()`, which reads the kernel status data; the check lambdas of the tables call it
// through the fixture reference.
class LocalServiceTest : public LocalClient {
public:
    json status() { return get("/api/kernel/status"); }
};

// Collects each record's "id" in list order. Each id converts to a string through the json's
// implicit conversion.
std::vector<std::string> ids_of(const json& list) {
    std::vector<std::string> ids;
    for (const auto& record : list) ids.push_back(record["id"]);
    return ids;
}

// A linear search, enough for lists of a few seeded records.
bool contains(const std::vector<std::string>& ids, std::string_view id) {
    return std::ranges::find(ids, id) != ids.end();
}

// Wall-clock milliseconds since the epoch. The checks compare `at_ms` and `deadline_ms` against
// it, so they read those fields on the same clock.
std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

TEST_F(LocalServiceTest, SeededStateGivesEveryKernelPageSomethingToShow) {
    // The whole status view must equal the seeded view. Any change to the seed has to be made
    // there too, or this and every later comparison with it fails.
    EXPECT_EQ(status(), json::parse(AccountService::status_view_json()));

    const auto audit = get("/api/kernel/audit?limit=100&offset=0");
    // A limit of 100 exceeds the 42 seeded entries, so the page is the whole log.
    ASSERT_EQ(audit.size(), 42u);
    std::set<std::string> kinds;
    std::set<std::string> subjects;
    for (std::size_t i = 0; i < audit.size(); ++i) {
        kinds.insert(audit[i]["kind"].get<std::string>());
        subjects.insert(audit[i]["subject"].get<std::string>());
        EXPECT_LE(audit[i]["at_ms"].get<std::int64_t>(), now_ms());
        if (i > 0) {
            // The log lists newest first: each entry's time is no later than the one before it.
            EXPECT_LE(audit[i]["at_ms"], audit[i - 1]["at_ms"]) << "newest first";
        }
    }
    // The seed is varied enough for the page's filters to show something: at least five kinds and
    // ten subjects.
    EXPECT_GE(kinds.size(), 5u);
    EXPECT_GE(subjects.size(), 10u);

    const auto inflight = get("/api/kernel/inflight");
    ASSERT_EQ(inflight.size(), 4u);
    // A deadline counts as passed only when it is above 0 (0 means no deadline) and before now.
    // Two of the four seeded items qualify, and these two are what a sweep removes.
    const auto past_deadline = std::ranges::count_if(inflight, [](const json& item) {
        return item["deadline_ms"] > 0 && item["deadline_ms"] < now_ms();
    });
    EXPECT_EQ(past_deadline, 2);

    const auto consents = get("/api/kernel/consents");
    ASSERT_EQ(consents.size(), 5u);
    // `expires_at` of 0 means never expires; exactly one seeded consent has it.
    EXPECT_EQ(std::ranges::count_if(consents, [](const json& c) { return c["expires_at"] == 0; }), 1);
    for (const auto& consent : consents) {
        EXPECT_TRUE(consent["id"].is_string() && consent["subject"].is_string()) << consent;
    }

    const auto breaches = get("/api/kernel/breaches");
    ASSERT_FALSE(breaches.empty());
    EXPECT_TRUE(breaches[0]["violated"].is_string() && breaches[0]["impact"].is_string());

    const auto backups = get("/api/kernel/backups");
    ASSERT_EQ(backups.size(), 6u);
    // Five of six are verified. The unverified one is bk-0006, which the damaged-backup case below
    // uses.
    EXPECT_EQ(std::ranges::count_if(backups, [](const json& b) { return b["verified"] == true; }), 5);
    // Backups list newest first, so the first entry was created after the sixth.
    EXPECT_GT(backups[0]["created_at"], backups[5]["created_at"]) << "newest first";

    const auto metrics = get("/api/kernel/metrics");
    EXPECT_FALSE(metrics["saved"].empty());
    // `asked` must be a positive count; the note must be non-empty text.
    EXPECT_GT(metrics["asked"], 0);
    EXPECT_FALSE(metrics["note"].get<std::string>().empty());
}

// Each operation on a freshly seeded service: the answer's code, then what
// changed, as a list operation or the status shows it.
TEST_F(LocalServiceTest, OperationsChangeWhatTheListsShow) {
    using Case = ChangeCase<LocalServiceTest>;
    // `run_change_cases` restarts the service before each case, so every check counts from the
    // seed and not from the cases before it.
    const Case cases[] = {
        {"audit_append", "POST", "/api/kernel/audit", R"({"kind":"note","subject":"s-1"})",
         [](LocalServiceTest& t, const json& data) {
             ASSERT_TRUE(data.is_string());
             const auto newest = t.get("/api/kernel/audit?limit=1&offset=0");
             ASSERT_EQ(newest.size(), 1u);
             EXPECT_EQ(newest[0]["id"], data);
             EXPECT_EQ(newest[0]["kind"], "note");
             EXPECT_EQ(newest[0]["subject"], "s-1");
             EXPECT_EQ(newest[0]["blocked"], false);
             // The 42 seeded entries plus this one give 43.
             EXPECT_EQ(t.status()["audit"], 43);
         }},
        {"audit_append with the optional members", "POST", "/api/kernel/audit",
         R"({"kind":"gate","subject":"s-2","payload":{"a":[1]},"device_id":"dev-x","blocked":true})",
         [](LocalServiceTest& t, const json&) {
             const auto newest = t.get("/api/kernel/audit?limit=1&offset=0");
             EXPECT_EQ(newest[0]["payload"], json::parse(R"({"a":[1]})"));
             EXPECT_EQ(newest[0]["device_id"], "dev-x");
             EXPECT_EQ(newest[0]["blocked"], true);
             // Two seeded blocked entries plus this one give 3. The payload comes back as the same
             // JSON object, not as text.
             EXPECT_EQ(t.status()["audit_blocked"], 3);
         }},
        {"audit_forget", "POST", "/api/kernel/forget", R"({"subject":"alice@example.org"})",
         [](LocalServiceTest& t, const json& data) {
             // Four seeded entries have this subject: 42 − 4 = 38 remain. `audit_forgotten` rising
             // to 7 means the seed already counted 3.
             EXPECT_EQ(data["cleared"], 4);
             EXPECT_TRUE(data["note"].is_string());
             for (const auto& entry : t.get("/api/kernel/audit?limit=100&offset=0")) {
                 EXPECT_NE(entry["subject"], "alice@example.org");
             }
             EXPECT_EQ(t.status()["audit"], 38);
             EXPECT_EQ(t.status()["audit_forgotten"], 7);
         }},
        {"inflight_create", "POST", "/api/kernel/inflight", R"({"title":"Call the bank","deadline_ms":1})",
         [](LocalServiceTest& t, const json& data) {
             ASSERT_TRUE(data.is_string());
             const auto list = t.get("/api/kernel/inflight");
             ASSERT_EQ(list.size(), 5u);
             // Unlike the audit log, the in-flight list keeps insertion order, so the new item is
             // last (index 4 of 5).
             EXPECT_EQ(list[4]["id"], data);
             EXPECT_EQ(list[4]["title"], "Call the bank");
             EXPECT_EQ(list[4]["deadline_ms"], 1);
         }},
        {"inflight_sweep", "POST", "/api/kernel/inflight/sweep", "{}",
         [](LocalServiceTest& t, const json& data) {
             // The 2 seeded past-deadline items are swept and 4 − 2 = 2 stay. A second sweep then
             // finds nothing and reports so in its own wording.
             EXPECT_EQ(data["status_line"], "swept 2 timed-out transactions; 2 still in flight");
             EXPECT_EQ(data["notes"].size(), 2u);
             const auto list = t.get("/api/kernel/inflight");
             ASSERT_EQ(list.size(), 2u);
             // No remaining item has a passed deadline. The deadline-1 item of the earlier case is
             // gone, because of the restart.
             for (const auto& item : list) EXPECT_FALSE(item["deadline_ms"] > 0 && item["deadline_ms"] < now_ms());
             const auto again = t.call("POST", "/api/kernel/inflight/sweep", "{}");
             EXPECT_EQ(again.envelope["data"]["status_line"], "nothing timed out; 2 still in flight");
         }},
        {"consent_create", "POST", "/api/kernel/consents",
         R"({"subject":"music","expires_at":0,"utterance":"Play what I like.","formal":true})",
         [](LocalServiceTest& t, const json& data) {
             EXPECT_EQ(data["subject"], "music");
             EXPECT_EQ(data["utterance"], "Play what I like.");
             EXPECT_TRUE(contains(ids_of(t.get("/api/kernel/consents")), data["id"].get<std::string>()));
             // Five seeded consents plus this one give 6.
             EXPECT_EQ(t.status()["consents"], 6);
         }},
        {"consent_revoke", "DELETE", "/api/kernel/consents/c-0002/revoke", "",
         [](LocalServiceTest& t, const json&) {
             const auto ids = ids_of(t.get("/api/kernel/consents"));
             EXPECT_EQ(ids.size(), 4u);
             EXPECT_FALSE(contains(ids, "c-0002"));
             // Revoking removes the consent from the list, so a second revoke of the same id
             // answers code 404.
             EXPECT_EQ(t.call("DELETE", "/api/kernel/consents/c-0002/revoke").envelope["code"], 404);
         }},
        {"gate_check", "POST", "/api/kernel/gate", R"({"description":"send the report","outlet":"email"})",
         [](LocalServiceTest& t, const json& data) {
             EXPECT_EQ(data["decision"], "confirm");
             EXPECT_EQ(data["hint"], "it leaves through email: ask the user first");
             // A gate check also writes a "gate" audit entry whose subject is the outlet, not the
             // description.
             const auto newest = t.get("/api/kernel/audit?limit=1&offset=0");
             EXPECT_EQ(newest[0]["kind"], "gate");
             EXPECT_EQ(newest[0]["subject"], "email");
         }},
        {"breach_create", "POST", "/api/kernel/breaches", R"({"violated":"no secrets leave","impact":""})",
         [](LocalServiceTest& t, const json& data) {
             EXPECT_EQ(data["violated"], "no secrets leave");
             const auto list = t.get("/api/kernel/breaches");
             // One seeded breach plus this one. New breaches go to the end, and an empty impact is
             // kept as "".
             ASSERT_EQ(list.size(), 2u);
             EXPECT_EQ(list[1]["violated"], "no secrets leave");
             EXPECT_EQ(list[1]["impact"], "");
             EXPECT_EQ(t.status()["breaches_open"], 2);
         }},
        {"backup_create", "POST", "/api/kernel/backups", "{}",
         [](LocalServiceTest& t, const json& data) {
             // Six seeded backups, so the new one is bk-0007. It is unverified until verified, and
             // newest first puts it at index 0.
             EXPECT_EQ(data["id"], "bk-0007");
             EXPECT_EQ(data["verified"], false);
             EXPECT_EQ(t.get("/api/kernel/backups")[0]["id"], "bk-0007");
             // The status `backups` pair is [total, verified]: creating raises the total from 6 to
             // 7, and verifying the new backup raises verified from 5 to 6.
             EXPECT_EQ(t.status()["backups"], json::parse("[7,5]"));
             const auto verified = t.call("POST", "/api/kernel/backups/verify", R"({"id":"bk-0007"})");
             EXPECT_EQ(verified.envelope["data"]["verified"], true);
             EXPECT_EQ(t.status()["backups"], json::parse("[7,6]"));
         }},
        {"backup_verify of the damaged one", "POST", "/api/kernel/backups/verify", R"({"id":"bk-0006"})",
         [](LocalServiceTest& t, const json& data) {
             // bk-0006 fails verification. The call succeeds with `verified` false, the note
             // explains the failure, and the counts stay at [6,5].
             EXPECT_EQ(data["id"], "bk-0006");
             EXPECT_EQ(data["verified"], false);
             EXPECT_NE(data["verify_note"], "not verified yet");
             EXPECT_EQ(t.status()["backups"], json::parse("[6,5]"));
         }},
    };
    run_change_cases(cases);
}

// While halted, every gate is denied, even for the local outlet, and the hint carries "scope:
// reason". The denial is written as a blocked entry: the 2 seeded blocked entries plus this one
// give 3.
TEST_F(LocalServiceTest, HaltDeniesEveryGateUntilResumed) {
    const auto halted = call("POST", "/api/kernel/halt", R"({"scope":"kernel","reason":"maintenance"})");
    ASSERT_EQ(halted.envelope["code"], 0);
    const auto denied = call("POST", "/api/kernel/gate", R"({"description":"save a note","outlet":"local"})");
    EXPECT_EQ(denied.envelope["data"]["decision"], "deny");
    EXPECT_EQ(denied.envelope["data"]["hint"], "halted (kernel: maintenance)");
    EXPECT_EQ(status()["audit_blocked"], 3);

    ASSERT_EQ(call("POST", "/api/kernel/resume", "{}").envelope["code"], 0);
    const auto allowed = call("POST", "/api/kernel/gate", R"({"description":"save a note","outlet":"local"})");
    EXPECT_EQ(allowed.envelope["data"]["decision"], "allow");
    // A secret is denied whatever the outlet.
    const auto secret = call("POST", "/api/kernel/gate", R"({"description":"mail my PASSWORD","outlet":"local"})");
    EXPECT_EQ(secret.envelope["data"]["decision"], "deny");

    std::vector<std::string> kinds;
    for (const auto& entry : get("/api/kernel/audit?limit=5&offset=0")) kinds.push_back(entry["kind"]);
    // Newest first: the secret gate, the allowed gate, resume, the denied gate, then halt. So halt
    // and resume each write an audit entry too.
    EXPECT_EQ(kinds, (std::vector<std::string>{"gate", "gate", "resume", "gate", "halt"}));
}

TEST_F(LocalServiceTest, AuditListPagesAndFiltersNewestFirst) {
    const auto all = get("/api/kernel/audit?limit=100&offset=0");
    const auto page = get("/api/kernel/audit?limit=5&offset=10");
    ASSERT_EQ(page.size(), 5u);
    // Offset 10 with limit 5 gives entries 10 to 14 of the full newest-first list. An offset of 42
    // equals the entry count, so the page is empty rather than refused.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(page[i], all[10 + i]);
    EXPECT_TRUE(get("/api/kernel/audit?limit=100&offset=42").empty());

    const auto gates = get("/api/kernel/audit?limit=100&offset=0&kind=gate");
    // Five seeded entries have kind "gate".
    ASSERT_EQ(gates.size(), 5u);
    for (const auto& entry : gates) EXPECT_EQ(entry["kind"], "gate");
    // The kind is percent-decoded; no entry has this one.
    ASSERT_EQ(call("POST", "/api/kernel/audit", R"({"kind":"a b/c","subject":"s"})").envelope["code"], 0);
    // "%20" and "%2F" decode to a space and a slash, so the filter matches the "a b/c" entry just
    // written and nothing else.
    EXPECT_EQ(get("/api/kernel/audit?limit=100&offset=0&kind=a%20b%2Fc").size(), 1u);
}

TEST_F(LocalServiceTest, PathSegmentsArePercentDecoded) {
    // "%63" is "c": the id is c-0001.
    EXPECT_EQ(call("DELETE", "/api/kernel/consents/%63-0001/revoke").envelope["code"], 0);
    // The percent-decoded id was revoked, so c-0001 is gone from the list.
    EXPECT_FALSE(contains(ids_of(get("/api/kernel/consents")), "c-0001"));
    // An encoded slash stays inside the one id; an empty segment is an empty id.
    const auto slash = call("DELETE", "/api/kernel/consents/c%2F0002/revoke").envelope;
    EXPECT_EQ(slash["code"], 404);
    EXPECT_EQ(slash["message"], "no consent with id `c/0002`");
    // The decoded bytes become the id as UTF-8 text, quoted in the 404 message.
    EXPECT_EQ(call("DELETE", "/api/kernel/consents/%E5%AE%A1/revoke").envelope["message"], "no consent with id `审`");
    EXPECT_EQ(call("DELETE", "/api/kernel/consents//revoke").envelope["message"], "no consent with id ``");
    // Literal segments are compared decoded too.
    EXPECT_EQ(call("GET", "/api/kernel/%61udit?limit=1&offset=0").envelope["data"].size(), 1u);

    // A trailing slash adds an empty last segment that matches no route. Unlike refusals by an
    // operation, routing failures set the HTTP status itself as well as the envelope code.
    const auto no_route = call("GET", "/api/kernel/audit/");
    EXPECT_EQ(no_route.status, 404);
    EXPECT_EQ(no_route.envelope, json::parse(R"({"code":404,"message":"no route"})"));
    // The encoded slash stays inside one segment, so "inflight/sweep" as a single segment matches
    // no route.
    EXPECT_EQ(call("GET", "/api/kernel/inflight%2Fsweep").status, 404);
    const auto wrong_method = call("PUT", "/api/kernel/audit");
    // The path exists but has no PUT, which gives 405 rather than 404.
    EXPECT_EQ(wrong_method.status, 405);
    EXPECT_EQ(wrong_method.envelope["code"], 405);
    // "%zz" is no valid escape, so the request is refused with 400 before any route is chosen.
    const auto malformed = call("GET", "/api/kernel/consents/%zz/revoke");
    EXPECT_EQ(malformed.status, 400);
    EXPECT_EQ(malformed.envelope["code"], 400);
}

// A test's own answer for one path wins over the local service, scripted
// before or after it; clear_routes() removes the local service too.
TEST_F(LocalServiceTest, ScriptedRoutesComeBeforeTheLocalService) {
    // This route is scripted before `restart()` and still wins over the local service that
    // `restart()` installs.
    service.on("GET", "/api/kernel/metrics", Answer::envelope(7, "scripted"));
    restart();
    service.on("GET", "/api/kernel/breaches", Answer::data("[]"));
    EXPECT_EQ(call("GET", "/api/kernel/metrics").envelope["code"], 7);
    EXPECT_EQ(get("/api/kernel/breaches"), json::array());
    // Routes left unscripted still reach the local service, so the status remains the seeded one.
    EXPECT_EQ(status(), json::parse(AccountService::status_view_json()));

    service.clear_routes();
    // With every route cleared, the local service no longer answers either, and the status path
    // falls to routing's 404.
    EXPECT_EQ(call("GET", "/api/kernel/status").status, 404);
}

TEST_F(LocalServiceTest, EveryKernelOperationNeedsAnIssuedToken) {
    struct Operation {
        const char* method;
        const char* target;
        const char* body;
    };
    // Every kernel route is listed once. The accepted calls run in this order on one service, so
    // each write sees the earlier ones: c-0001 is revoked once, and bk-0001 exists for the verify.
    const Operation operations[] = {
        {"GET", "/api/kernel/status", ""},
        {"GET", "/api/kernel/audit?limit=100&offset=0", ""},
        {"POST", "/api/kernel/audit", R"({"kind":"note","subject":"s"})"},
        {"POST", "/api/kernel/forget", R"({"subject":"alice@example.org"})"},
        {"GET", "/api/kernel/inflight", ""},
        {"POST", "/api/kernel/inflight", R"({"title":"t","deadline_ms":0})"},
        {"POST", "/api/kernel/inflight/sweep", "{}"},
        {"GET", "/api/kernel/consents", ""},
        {"POST", "/api/kernel/consents", R"({"subject":"s","expires_at":0,"utterance":"u","formal":true})"},
        {"DELETE", "/api/kernel/consents/c-0001/revoke", ""},
        {"POST", "/api/kernel/gate", R"({"description":"d","outlet":"o"})"},
        {"POST", "/api/kernel/halt", R"({"scope":"kernel","reason":""})"},
        {"POST", "/api/kernel/resume", "{}"},
        {"GET", "/api/kernel/breaches", ""},
        {"POST", "/api/kernel/breaches", R"({"violated":"r","impact":"i"})"},
        {"GET", "/api/kernel/backups", ""},
        {"POST", "/api/kernel/backups", "{}"},
        {"POST", "/api/kernel/backups/verify", R"({"id":"bk-0001"})"},
        {"GET", "/api/kernel/metrics", ""},
    };
    // Refused headers: no header, an empty token, a token never issued, a bare token without a
    // scheme, two spaces after "Bearer", and the issued token under another scheme.
    const std::optional<std::string> refused_headers[] = {
        std::nullopt, "Bearer ", "Bearer not-issued", token, "Bearer  " + token, "Basic " + token,
    };
    for (const Operation& operation : operations) {
        SCOPED_TRACE(std::string(operation.method) + " " + operation.target);
        for (const auto& header : refused_headers) {
            const auto response = send(operation.method, operation.target, operation.body, header);
            // A token refusal is HTTP 200 carrying code 401 in the envelope, not an HTTP 401.
            EXPECT_EQ(response.status, 200);
            EXPECT_EQ(response.envelope, json::parse(R"({"code":401,"message":"unauthorized"})"))
                << header.value_or("(no header)");
        }
        EXPECT_EQ(call(operation.method, operation.target, operation.body).envelope["code"], 0);
    }
    // A refused write changed nothing: only the accepted calls did.
    restart();
    (void)send("POST", "/api/kernel/audit", R"({"kind":"note","subject":"s"})", std::nullopt);
    (void)send("POST", "/api/kernel/backups", "{}", "Bearer nope");
    EXPECT_EQ(status(), json::parse(AccountService::status_view_json()));
    // A token of an earlier service (the one replaced) opens nothing.
    const std::string old_token = token;
    // `restart()` replaces the local service and signs in again, so tokens issued by the service
    // before are no longer known.
    restart();
    EXPECT_EQ(send("GET", "/api/kernel/status", "", "Bearer " + old_token).envelope["code"], 401);
}

TEST_F(LocalServiceTest, RefusesWhatARealServiceWould) {
    using Case = RefusalCase;
    // Each case checks HTTP 200, the exact code and message, and no `data` member. Missing fields
    // and wrong types carry the "invalid request body: " prefix, while empty values get their own
    // message.
    const Case cases[] = {
        {"POST", "/api/kernel/audit", R"({"kind":"","subject":"s"})", 400, "`kind` must not be empty"},
        {"POST", "/api/kernel/audit", R"({"kind":"note","subject":""})", 400, "`subject` must not be empty"},
        {"POST", "/api/kernel/audit", R"({"kind":"note"})", 400, "invalid request body: missing field `subject`"},
        {"POST", "/api/kernel/audit", R"({"kind":1,"subject":"s"})", 400,
         "invalid request body: `kind` must be a string"},
        {"POST", "/api/kernel/audit", "not json", 400, "invalid request body"},
        {"POST", "/api/kernel/audit", R"(["note","s"])", 400, "invalid request body"},
        {"POST", "/api/kernel/forget", R"({"subject":""})", 400, "`subject` must not be empty"},
        {"POST", "/api/kernel/inflight", R"({"title":"","deadline_ms":0})", 400, "`title` must not be empty"},
        {"POST", "/api/kernel/inflight", R"({"title":"t","deadline_ms":-1})", 400,
         "`deadline_ms` must not be negative (0: no deadline)"},
        {"POST", "/api/kernel/inflight", R"({"title":"t","deadline_ms":1.5})", 400,
         "invalid request body: `deadline_ms` must be a whole number"},
        {"POST", "/api/kernel/inflight/sweep", "", 400, "invalid request body"},
        {"POST", "/api/kernel/consents", R"({"subject":"s","expires_at":5,"utterance":"u","formal":true})", 400,
         "`expires_at` lies in the past (0: never expires)"},
        {"POST", "/api/kernel/consents", R"({"subject":"s","expires_at":0,"utterance":"","formal":true})", 400,
         "`utterance` must not be empty"},
        {"POST", "/api/kernel/consents", R"({"subject":"s","expires_at":0,"utterance":"u"})", 400,
         "invalid request body: missing field `formal`"},
        {"DELETE", "/api/kernel/consents/nope/revoke", "", 404, "no consent with id `nope`"},
        {"POST", "/api/kernel/gate", R"({"description":"d","outlet":""})", 400, "`outlet` must not be empty"},
        {"POST", "/api/kernel/halt", R"({"scope":"","reason":"r"})", 400, "`scope` must not be empty"},
        {"POST", "/api/kernel/breaches", R"({"violated":"","impact":"i"})", 400, "`violated` must not be empty"},
        {"POST", "/api/kernel/backups/verify", R"({"id":"bk-9999"})", 404, "no backup with id `bk-9999`"},
        {"POST", "/api/kernel/backups/verify", R"({"id":""})", 400, "`id` must not be empty"},
        {"GET", "/api/kernel/audit?limit=ten&offset=0", "", 400, "invalid query: `limit` must be a whole number"},
    };
    // The cases share one service without restarts, so the status check after them shows that no
    // refusal changed the state.
    for (const Case& c : cases) expect_refused(c);
    EXPECT_EQ(status(), json::parse(AccountService::status_view_json()));
}

TEST_F(LocalServiceTest, BodiesNestedDeeperThanTheBoundAreRefusedAndTheServiceStays) {
    // `nested(2)` gives "[[]]": `depth` opening brackets, then as many closing ones.
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    auto append = [&](std::size_t depth) {
        return call("POST", "/api/kernel/audit", R"({"kind":"deep","subject":"s","payload":)" + nested(depth) + "}");
    };
    const json invalid{{"code", 400}, {"message", "invalid request body"}};
    // The body's object is the first level, so its payload may nest one less.
    ASSERT_EQ(append(kBodyNesting - 1).envelope["code"], 0);
    EXPECT_EQ(append(kBodyNesting).envelope, invalid);
    EXPECT_EQ(append(300'000).envelope, invalid);  // within the body limit; it used to bring the service down
    // Sign-in bodies are bounded too: a deep extra member is refused, even though the sign-in
    // needs no token.
    EXPECT_EQ(send("POST", "/api/auth/login", R"({"email":"op@example.org","password":"pw 1","x":)" +
                                                 nested(300'000) + "}", std::nullopt).envelope,
              invalid);
    // The same bound refuses a deep body on a route outside the kernel.
    EXPECT_EQ(call("POST", "/api/site/nav", "[" + nested(300'000) + "]").envelope["code"], 400);

    // What was kept is answered whole.
    const auto deep = get("/api/kernel/audit?limit=100&offset=0&kind=deep");
    ASSERT_EQ(deep.size(), 1u);
    // The payload at the bound is stored and served unchanged; dumping it gives back the same
    // bracket string.
    EXPECT_EQ(deep[0]["payload"].dump(), nested(kBodyNesting - 1));
}

TEST_F(LocalServiceTest, ConcurrentWritesAreAllKept) {
    constexpr int kThreads = 8;
    constexpr int kEach = 10;
    std::vector<std::thread> writers;
    std::vector<std::vector<std::string>> ids(kThreads);
    // Each thread writes only its own `ids[t]` vector and only reads `token`, so the threads share
    // no written state on the client side.
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const auto response = call("POST", "/api/kernel/audit", R"({"kind":"note","subject":"load"})");
                ids[t].push_back(response.envelope["data"].get<std::string>());
            }
        });
    }
    for (auto& writer : writers) writer.join();
    std::set<std::string> distinct;
    for (const auto& some : ids) distinct.insert(some.begin(), some.end());
    // Eight threads of 10 appends give 80 answers. All 80 ids must be distinct, and the log grows
    // from 42 to 122.
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kEach));
    EXPECT_EQ(status()["audit"], 42 + kThreads * kEach);
}

TEST_F(LocalServiceTest, FailureSwitchHasFourKinds) {
    // Rules are set by operation name. One switch serves every kind, and a rule stays in force
    // until `clear_failures()`.
    ASSERT_TRUE(local->fail("audit_list", Failure::http_500()));
    ASSERT_TRUE(local->fail("audit_append", Failure::http_500()));
    ASSERT_TRUE(local->fail("gate_check", Failure::service_code(418)));
    ASSERT_TRUE(local->fail("inflight_create", Failure::service_code()));
    ASSERT_TRUE(local->fail("breach_create", Failure::null_data()));
    ASSERT_TRUE(local->fail("kernel_metrics_get", Failure::slow(300ms)));

    const auto http = call("GET", "/api/kernel/audit?limit=100&offset=0");
    // An HTTP 500 failure sets the transport status as well as the envelope code, and the message
    // names the operation.
    EXPECT_EQ(http.status, 500);
    EXPECT_EQ(http.envelope["code"], 500);
    EXPECT_EQ(http.envelope["message"], "injected failure: audit_list");
    EXPECT_EQ(call("POST", "/api/kernel/audit", R"({"kind":"note","subject":"s"})").status, 500);

    const auto code = call("POST", "/api/kernel/gate", R"({"description":"d","outlet":"local"})");
    // A service-code failure keeps HTTP 200 and puts only the code and message in the envelope.
    // `service_code()` without an argument gives 503.
    EXPECT_EQ(code.status, 200);
    EXPECT_EQ(code.envelope, json::parse(R"({"code":418,"message":"injected failure: gate_check"})"));
    EXPECT_EQ(call("POST", "/api/kernel/inflight", R"({"title":"t","deadline_ms":0})").envelope["code"], 503);

    // null: the operation runs, its data does not come back; a refusal stays a refusal.
    const auto null = call("POST", "/api/kernel/breaches", R"({"violated":"r","impact":"i"})");
    EXPECT_EQ(null.envelope, json::parse(R"({"code":0,"message":"ok","data":null})"));
    // Validation still refuses first: the empty `violated` answers 400 even while the null failure
    // is set.
    EXPECT_EQ(call("POST", "/api/kernel/breaches", R"({"violated":"","impact":"i"})").envelope["code"], 400);

    const auto started = std::chrono::steady_clock::now();
    const auto slow = call("GET", "/api/kernel/metrics");
    // A slow failure only delays the call. The answer is otherwise the normal one, with its data.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
    EXPECT_EQ(slow.envelope["code"], 0);
    EXPECT_TRUE(slow.envelope["data"].contains("saved"));

    // Neither http500 nor a code ran the operation; null did.
    auto seen = status();
    // The failed append and the failed gate check wrote no audit entry, so the count stays at 42.
    // The failed create left 4 in-flight items. The null-data breach did run: 1 seeded + 1 = 2
    // open breaches.
    EXPECT_EQ(seen["audit"], 42);
    EXPECT_EQ(seen["inflight"], 4);
    EXPECT_EQ(seen["breaches_open"], 2);
    EXPECT_EQ(get("/api/kernel/inflight").size(), 4u);

    local->clear_failures();
    // After clearing, both operations answer normally again.
    EXPECT_EQ(call("GET", "/api/kernel/audit?limit=1&offset=0").status, 200);
    EXPECT_EQ(call("POST", "/api/kernel/gate", R"({"description":"d","outlet":"local"})").envelope["code"], 0);

    const auto unknown = local->fail("audit_lists", Failure::http_500());
    // An unknown operation name is refused with a message that names it, and no rule is set.
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), "no operation is named audit_lists");
    // The sign-in is an operation too.
    ASSERT_TRUE(local->fail("auth_login", Failure::service_code(423)));
    // An empty authorization value still sends the header. The sign-in fails with the injected
    // code 423.
    EXPECT_EQ(send("POST", "/api/auth/login", R"({"email":"op@example.org","password":"pw 1"})", "").envelope["code"],
              423);
}

TEST_F(LocalServiceTest, StoppingCutsASlowAnswerShort) {
    // The status read is held for 60 seconds, far longer than any wait below.
    ASSERT_TRUE(local->fail("kernel_status_get", Failure::slow(60s)));
    Socket client(service.port());
    client.send("GET /api/kernel/status HTTP/1.1\r\nAuthorization: Bearer " + token + "\r\n\r\n");
    // The count includes the fixture's sign-in, so 2 means this request has reached the service.
    ASSERT_TRUE(service.wait_for_requests(2, 5s));  // the sign-in, then this one
    const auto started = std::chrono::steady_clock::now();
    service.stop();
    // Stopping must return within 5 s rather than wait out the 60 s delay.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    // The client receives nothing before the connection closes: the delayed answer is dropped.
    EXPECT_EQ(client.read_to_close(1s), "");
}

TEST(FailureRule, ParsesTheProgramsSpelling) {
    struct Case {
        const char* text;
        std::optional<FailureRule> rule;  // none: refused
    };
    // Each rule is spelled "operation=kind" with an optional ":argument". "code" alone means 503.
    // Negative codes are accepted, but "code:0" is refused. "slow" needs whole milliseconds, and 0
    // is allowed. "http500" and "null" take no argument, and only the listed kinds are known.
    const Case cases[] = {
        {"audit_list=http500", FailureRule{"audit_list", Failure::http_500()}},
        {"gate_check=code", FailureRule{"gate_check", Failure::service_code(503)}},
        {"gate_check=code:418", FailureRule{"gate_check", Failure::service_code(418)}},
        {"gate_check=code:-1", FailureRule{"gate_check", Failure::service_code(-1)}},
        {"backup_list=null", FailureRule{"backup_list", Failure::null_data()}},
        {"gate_check=slow:3000", FailureRule{"gate_check", Failure::slow(3000ms)}},
        {"gate_check=slow:0", FailureRule{"gate_check", Failure::slow(0ms)}},
        {"gate_check", std::nullopt},
        {"=http500", std::nullopt},
        {"gate_check=", std::nullopt},
        {"gate_check=http404", std::nullopt},
        {"gate_check=http500:1", std::nullopt},
        {"gate_check=code:0", std::nullopt},
        {"gate_check=code:x", std::nullopt},
        {"gate_check=slow", std::nullopt},
        {"gate_check=slow:-5", std::nullopt},
        {"gate_check=slow:3s", std::nullopt},
        {"gate_check=null:1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parse_failure_rule(c.text);
        // When the expectation differs from the result, the parse error is printed.
        ASSERT_EQ(parsed.has_value(), c.rule.has_value()) << (parsed ? "" : parsed.error());
        // A refused case checks only the failure; the rule's members are compared only for
        // accepted spellings.
        if (!c.rule) continue;
        EXPECT_EQ(parsed->operation, c.rule->operation);
        EXPECT_EQ(parsed->failure.kind, c.rule->failure.kind);
        EXPECT_EQ(parsed->failure.code, c.rule->failure.code);
        EXPECT_EQ(parsed->failure.delay, c.rule->failure.delay);
    }
}

}  // namespace
}  // namespace orvan::local_service
