// A few days in the life of the local kernel: what a freshly started local
// service holds. Its status is AccountService::status_view_json(), which the
// tests compare against.
#include <algorithm>
#include <array>
#include <functional>
#include <string_view>

#include "local_service/kernel_state.hpp"

namespace orvan::local_service::kernel {

namespace {

// Timestamps are in milliseconds, so a minute is 60,000.
constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;

// One seeded audit entry, placed minutes_ago before the seeding moment. payload is JSON text
// parsed when seeding, and device_id is empty for entries not tied to a device.
struct AuditRow {
    std::int64_t minutes_ago;
    std::string_view kind;
    std::string_view subject;
    std::string_view payload;  // JSON text
    std::string_view device_id;
    bool blocked;
};

// Three more entries about "bob@example.org" were forgotten.
constexpr std::array<AuditRow, 42> kAudit = {{
    {7180, "login", "operator", R"({"from":"127.0.0.1"})", "", false},
    {7150, "note", "project-atlas", R"({"text":"kick-off moved to Thursday"})", "dev-laptop", false},
    {7100, "action", "project-atlas", R"({"created":"task list","items":7})", "dev-laptop", false},
    {6900, "sync", "calendar", R"({"events":14})", "dev-phone", false},
    {6600, "consent", "calendar", R"({"consent":"c-0001"})", "dev-phone", false},
    {7080, "backup", "bk-0001", R"({"bytes":48213504})", "", false},
    {6200, "note", "alice@example.org", R"({"text":"prefers calls before noon"})", "dev-laptop", false},
    {6195, "action", "alice@example.org", R"({"sent":"meeting invite"})", "dev-laptop", false},
    {5800, "gate", "mail:outbox", R"({"decision":"confirm","description":"send the weekly report"})", "dev-laptop",
     false},
    {5790, "action", "mail:outbox", R"({"sent":"weekly report","to":"finance@example.org"})", "dev-laptop", false},
    {5400, "device", "dev-phone", R"({"event":"heartbeat"})", "dev-phone", false},
    {5640, "backup", "bk-0002", R"({"bytes":48541184})", "", false},
    {5020, "gate", "web:upload", R"({"decision":"deny","description":"upload the keychain export"})", "dev-laptop",
     true},
    {4700, "note", "invoice-2024-117", R"({"text":"paid by bank transfer"})", "dev-laptop", false},
    {4690, "action", "invoice-2024-117", R"({"filed":"accounts/2024"})", "dev-laptop", false},
    {4300, "sync", "contacts", R"({"changed":3})", "dev-phone", false},
    {4100, "consent", "contacts", R"({"consent":"c-0002"})", "dev-phone", false},
    {4200, "backup", "bk-0003", R"({"bytes":48868864})", "", false},
    {3500, "login", "operator", R"({"from":"127.0.0.1"})", "", false},
    {3420, "note", "alice@example.org", R"({"text":"on holiday 12-19 August"})", "dev-laptop", false},
    {3300, "action", "calendar", R"({"blocked_out":"12-19 August"})", "dev-laptop", false},
    {3000, "gate", "chat:team", R"({"decision":"allow","description":"post the release notes"})", "dev-laptop",
     false},
    {2990, "action", "chat:team", R"({"posted":"release notes 0.9.3"})", "dev-laptop", false},
    {2600, "consent", "mail:outbox", R"({"consent":"c-0003"})", "dev-laptop", false},
    {2760, "backup", "bk-0004", R"({"bytes":49196544})", "", false},
    {2100, "device", "dev-tablet", R"({"event":"registered"})", "dev-tablet", false},
    {1900, "sync", "calendar", R"({"events":16})", "dev-phone", false},
    {1700, "note", "project-atlas", R"({"text":"budget approved"})", "dev-laptop", false},
    {1500, "gate", "web:form", R"({"decision":"deny","description":"enter the card number on an unknown site"})",
     "dev-tablet", true},
    {1320, "consent", "photos", R"({"consent":"c-0004"})", "dev-phone", false},
    {1200, "halt", "plugins", R"({"reason":"plugin update under review"})", "", false},
    {1080, "resume", "plugins", R"({})", "", false},
    {1320, "backup", "bk-0005", R"({"bytes":49524224})", "", false},
    {700, "login", "operator", R"({"from":"127.0.0.1"})", "", false},
    {640, "note", "invoice-2024-121", R"({"text":"waiting for the signed copy"})", "dev-laptop", false},
    {600, "consent", "location", R"({"consent":"c-0005"})", "dev-phone", false},
    {420, "action", "project-atlas", R"({"shared":"minutes","with":"team"})", "dev-laptop", false},
    {300, "sync", "contacts", R"({"changed":1})", "dev-phone", false},
    {180, "device", "dev-phone", R"({"event":"heartbeat"})", "dev-phone", false},
    {120, "backup", "bk-0006", R"({"bytes":31457280})", "", false},
    {45, "note", "alice@example.org", R"({"text":"call moved to 10:30"})", "dev-laptop", false},
    {12, "gate", "mail:outbox", R"({"decision":"confirm","description":"reply to alice"})", "dev-laptop", false},
}};

void seed_audit(KernelState& state, std::int64_t now) {
    // The table is copied because a constexpr array cannot be sorted in place.
    auto rows = kAudit;
    // The rows are not listed strictly in time order: the backup at 7080 minutes follows one at
    // 6600. Sorting by minutes_ago descending puts the oldest first, so au-0001 is the row from
    // 7180 minutes ago, and the stable sort keeps the consent before the backup where both sit at
    // 1320 minutes.
    std::ranges::stable_sort(rows, std::greater<>(), &AuditRow::minutes_ago);  // ids in the order of time
    for (const AuditRow& row : rows) {
        // at_ms is now minus the row's minutes, e.g. 12 minutes gives now − 720,000.
        state.audit.push_back({.id = state.next_id("au"),
                               .kind = std::string(row.kind),
                               .subject = std::string(row.subject),
                               .payload = Json::parse(row.payload),
                               .device_id = std::string(row.device_id),
                               .blocked = row.blocked,
                               .at_ms = now - row.minutes_ago * kMinute});
    }
    // Counts the three forgotten entries named above the table, so status starts with audit 42 and
    // audit_forgotten 3.
    state.audit_forgotten = 3;
}

void seed_inflight(KernelState& state, std::int64_t now) {
    // Elements of a braced list are initialised in order, so the ids run if-0001 to if-0004 as
    // listed. if-0002 and if-0003 are already past their deadlines, so a first sweep removes them.
    // if-0004 has deadline 0 and never times out, and only if-0001 counts as awaiting
    // confirmation.
    state.inflight = {
        {.id = state.next_id("if"),
         .title = "Send the weekly report to finance",
         .state = "awaiting_confirmation",
         .next_step = "confirm the recipients",
         .rollback_hint = "recall the message within 30 minutes",
         .deadline_ms = now + kDay,
         .created_at = now - 3 * kHour},
        {.id = state.next_id("if"),
         .title = "Renew the TLS certificate",
         .state = "running",
         .next_step = "wait for the ACME challenge",
         .rollback_hint = "keep serving the old certificate",
         .deadline_ms = now - 2 * kHour,
         .created_at = now - 26 * kHour},
        {.id = state.next_id("if"),
         .title = "Sync the calendar with the phone",
         .state = "running",
         .next_step = "retry when dev-phone is online",
         .rollback_hint = "restore the calendar from bk-0006",
         .deadline_ms = now - 20 * kMinute,
         .created_at = now - 90 * kMinute},
        {.id = state.next_id("if"),
         .title = "Archive the 2023 invoices",
         .state = "queued",
         .next_step = "start after the next backup",
         .rollback_hint = "move the folder back from the archive",
         .deadline_ms = 0,
         .created_at = now - 40 * kMinute},
    };
}

void seed_consents(KernelState& state, std::int64_t now) {
    // Ids c-0001 to c-0005 come out in listed order and match the consent ids in the audit
    // payloads, and each created_at equals the minutes of its audit row. contacts has expires_at
    // 0, so it never expires.
    state.consents = {
        {.id = state.next_id("c"),
         .subject = "calendar",
         .utterance = "You may read and update my calendar.",
         .expires_at = now + 30 * kDay,
         .formal = true,
         .created_at = now - 6600 * kMinute},
        {.id = state.next_id("c"),
         .subject = "contacts",
         .utterance = "Keep my contacts in sync between my devices.",
         .expires_at = 0,
         .formal = true,
         .created_at = now - 4100 * kMinute},
        {.id = state.next_id("c"),
         .subject = "mail:outbox",
         .utterance = "Send the weekly report for me, but ask before anything else goes out.",
         .expires_at = now + 2 * kDay,
         .formal = true,
         .created_at = now - 2600 * kMinute},
        {.id = state.next_id("c"),
         .subject = "photos",
         .utterance = "Back up this week's photos.",
         .expires_at = now + 6 * kHour,
         .formal = false,
         .created_at = now - 1320 * kMinute},
        {.id = state.next_id("c"),
         .subject = "location",
         .utterance = "Use my location for the commute reminder until Friday.",
         .expires_at = now + 4 * kDay,
         .formal = true,
         .created_at = now - 600 * kMinute},
    };
}

void seed_breaches(KernelState& state, std::int64_t now) {
    // The one seeded breach, so status starts with breaches_open 1.
    state.breaches = {
        {.id = state.next_id("br"),
         .violated = "nothing leaves without a confirmation",
         .impact = "a draft reply reached alice@example.org before it was confirmed",
         .at_ms = now - 1450 * kMinute},
    };
}

void seed_backups(KernelState& state, std::int64_t now) {
    // Five verified backups, from five days back to one. Day 5 gives bk-0001 with 48,213,504
    // bytes, made 118 hours (7080 minutes) ago. Day 1 gives bk-0005 with 48,213,504 + 4 × 327,680
    // = 49,524,224 bytes, made 22 hours (1320 minutes) ago, matching the backup rows of the audit
    // table.
    for (int day = 5; day >= 1; --day) {
        const std::string id = state.next_id("bk");
        state.backups.push_back({.id = id,
                                 .path = "/var/lib/orvan/backups/" + id + ".tar.zst",
                                 .bytes = 48'213'504 + static_cast<std::uint64_t>(5 - day) * 327'680,
                                 .sha256 = digest_of(id),
                                 .created_at = now - day * kDay + 2 * kHour,
                                 .verified = true,
                                 .verify_note = "sha256 matches; test restore passed"});
    }
    // The latest was cut short when the disk filled up, and nobody has checked it yet.
    const std::string id = state.next_id("bk");
    // The only seeded record with intact false: bk-0006, made 120 minutes ago with 31,457,280
    // bytes. backup_verify therefore reports it as a mismatch, and status starts with backups [6,
    // 5].
    state.backups.push_back({.id = id,
                             .path = "/var/lib/orvan/backups/" + id + ".tar.zst",
                             .bytes = 31'457'280,
                             .sha256 = digest_of(id),
                             .created_at = now - 2 * kHour,
                             .verified = false,
                             .verify_note = "not verified yet",
                             .intact = false});
}

void seed_metrics(KernelState& state) {
    // Fixed figures; the domain only reads them back through metrics.
    state.metrics = {
        .saved = {"alice@example.org prefers calls before noon", "the weekly report goes to finance on Fridays",
                  "ask before anything leaves by e-mail", "project-atlas notes live in the shared drive",
                  "dev-phone syncs the calendar every hour"},
        .asked = 12,
        .interrupted = 3,
        .rework = 2,
        .note = "Counted since the kernel started; saved items are what it has learnt to keep.",
    };
}

}  // namespace

// Each list draws ids from its own prefix counter, so the order of these calls changes no id; all
// timestamps hang off the same now_ms.
KernelState seeded_state(std::int64_t now_ms) {
    KernelState state;
    seed_audit(state, now_ms);
    seed_inflight(state, now_ms);
    seed_consents(state, now_ms);
    seed_breaches(state, now_ms);
    seed_backups(state, now_ms);
    seed_metrics(state);
    return state;
}

}  // namespace orvan::local_service::kernel
