// The kernel domain of the local service: the status, the audit trail, the
// in-flight transactions, consents, the gate, halt and resume, breaches,
// backups and the learning metrics, on the state of kernel_state.hpp.
//
// Besides what each operation does to its own list, the gate, halt, resume
// and a new backup each append an audit entry, as the kernel records what it
// decided and did; a gate's "deny" is a blocked entry.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <memory>

#include "local_service/body_fields.hpp"
#include "local_service/domain.hpp"
#include "local_service/kernel_state.hpp"

namespace orvan::local_service {

namespace {

using namespace kernel;

// Wall-clock milliseconds since the Unix epoch. Every at_ms and created_at comes from here, and
// the client's deadline_ms and expires_at are compared against it, so those must be given in the
// same unit and epoch.
std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Wraps a name or id in backquotes for error messages, e.g. limit becomes `limit`.
std::string backticked(std::string_view text) { return "`" + std::string(text) + "`"; }

// Records are appended in creation order, so walking them backwards with newest_first gives the
// newest first; otherwise the list keeps the stored order.
template <class Record>
Json list_json(const std::vector<Record>& records, bool newest_first = false) {
    Json list = Json::array();
    if (newest_first) {
        for (auto it = records.rbegin(); it != records.rend(); ++it) list.push_back(to_json(*it));
    } else {
        for (const auto& record : records) list.push_back(to_json(record));
    }
    return list;
}

// Accepts only text made wholly of decimal digits that fits in size_t: "25" gives 25, while "",
// "-3", "+3", "12abc" and a value past the type's range all give nullopt, since from_chars then
// reports an error or stops short of the end.
std::optional<std::size_t> whole_number(const std::string& text) {
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Folds only A to Z, on both sides, before a substring search, so "Send my PASSWORD" matches
// "password". Any other byte, including each byte of a multi-byte UTF-8 character, must match
// exactly.
bool contains_ascii_folded(std::string_view text, std::string_view word) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return !std::ranges::search(text, word, {}, lower, lower).empty();
}

// decision is one of "deny", "allow" or "confirm"; hint is the reason returned to the caller with
// it.
struct GateVerdict {
    std::string decision;
    std::string hint;
};

// The gate's rules, first match decides: a halt stops everything; a secret never
// leaves; what stays on the device, or was authorised beforehand, may go; the
// rest waits for the user.
GateVerdict judge(const KernelState& state, const std::string& description, const std::string& outlet,
                  bool pre_authorized) {
    // While any scope is halted, every request is denied whatever its outlet. The hint names only
    // the first entry the halted container yields, with its reason when one was given.
    if (!state.halted.empty()) {
        const auto& [scope, reason] = *state.halted.begin();
        return {"deny", "halted (" + scope + (reason.empty() ? "" : ": " + reason) + ")"};
    }
    // Only the description is searched, and as a substring, so "tokens" or "secretary" also trip
    // it; the outlet is not checked against these words.
    static constexpr std::string_view kSecrets[] = {"password", "secret", "token", "private key", "card number",
                                                    "密码", "密钥"};
    for (const auto secret : kSecrets) {
        if (contains_ascii_folded(description, secret)) {
            return {"deny", "it would carry a secret out through " + outlet};
        }
    }
    static constexpr std::string_view kLocal[] = {"local", "device", "file"};
    // The outlet must equal one of these exactly, case included: "file" is allowed, while "File"
    // or "mail:outbox" go on to the pre-authorisation check and otherwise get "confirm".
    if (std::ranges::find(kLocal, outlet) != std::end(kLocal)) return {"allow", "it stays on this device"};
    if (pre_authorized) return {"allow", "authorised beforehand"};
    return {"confirm", "it leaves through " + outlet + ": ask the user first"};
}

class KernelDomain final : public Domain {
public:
    // The state is seeded with the moment of construction, so the seeded timestamps lie in the
    // minutes and days before the domain was built.
    KernelDomain() : state_(seeded_state(now_ms())) {}

    // Each operation is registered under its name, method and path; the {} segment in the revoke
    // path carries the id that consent_revoke reads from call.ids.
    void add_operations(Router& router) override {
        add(router, "kernel_status_get", "GET", "/api/kernel/status", &KernelDomain::status);
        add(router, "audit_list", "GET", "/api/kernel/audit", &KernelDomain::audit_list);
        add(router, "audit_append", "POST", "/api/kernel/audit", &KernelDomain::audit_append);
        add(router, "audit_forget", "POST", "/api/kernel/forget", &KernelDomain::audit_forget);
        add(router, "inflight_list", "GET", "/api/kernel/inflight", &KernelDomain::inflight_list);
        add(router, "inflight_create", "POST", "/api/kernel/inflight", &KernelDomain::inflight_create);
        add(router, "inflight_sweep", "POST", "/api/kernel/inflight/sweep", &KernelDomain::inflight_sweep);
        add(router, "consent_list", "GET", "/api/kernel/consents", &KernelDomain::consent_list);
        add(router, "consent_create", "POST", "/api/kernel/consents", &KernelDomain::consent_create);
        add(router, "consent_revoke", "DELETE", "/api/kernel/consents/{}/revoke", &KernelDomain::consent_revoke);
        add(router, "gate_check", "POST", "/api/kernel/gate", &KernelDomain::gate_check);
        add(router, "kernel_halt", "POST", "/api/kernel/halt", &KernelDomain::halt);
        add(router, "kernel_resume", "POST", "/api/kernel/resume", &KernelDomain::resume);
        add(router, "breach_list", "GET", "/api/kernel/breaches", &KernelDomain::breach_list);
        add(router, "breach_create", "POST", "/api/kernel/breaches", &KernelDomain::breach_create);
        add(router, "backup_list", "GET", "/api/kernel/backups", &KernelDomain::backup_list);
        add(router, "backup_create", "POST", "/api/kernel/backups", &KernelDomain::backup_create);
        add(router, "backup_verify", "POST", "/api/kernel/backups/verify", &KernelDomain::backup_verify);
        add(router, "kernel_metrics_get", "GET", "/api/kernel/metrics", &KernelDomain::metrics);
    }

private:
    // Appends to the audit trail with an id from the "au" counter, so on a freshly seeded state
    // the first new entry is au-0043, after the 42 seeded ones. It returns the stored entry so
    // callers can read its id.
    const AuditRecord& record(std::string kind, std::string subject, Json payload, bool blocked = false,
                              std::string device_id = {}) {
        return state_.audit.emplace_back(AuditRecord{.id = state_.next_id("au"),
                                                     .kind = std::move(kind),
                                                     .subject = std::move(subject),
                                                     .payload = std::move(payload),
                                                     .device_id = std::move(device_id),
                                                     .blocked = blocked,
                                                     .at_ms = now_ms()});
    }

    Reply status(const OperationCall&) { return state_.status(); }

    // Newest first, as an audit trail is paged.
    Reply audit_list(const OperationCall& call) {
        const auto query = call.request.query();
        std::size_t limit = 100;
        std::size_t offset = 0;
        // Both query parameters go through the same check via a pointer to their variable. One
        // that is present but not a whole number refuses the whole call, e.g. limit=abc gives
        // "invalid query: `limit` must be a whole number".
        for (auto [key, value] : {std::pair{"limit", &limit}, std::pair{"offset", &offset}}) {
            const auto text = query_value(query, key);
            if (!text) continue;
            const auto number = whole_number(*text);
            if (!number) {
                return std::unexpected(bad_request("invalid query: " + backticked(key) + " must be a whole number"));
            }
            *value = *number;
        }
        const auto kind = query_value(query, "kind");
        Json list = Json::array();
        std::size_t skipped = 0;
        // The kind filter runs before the offset, so offset skips only matching entries, and the
        // loop stops once limit entries are taken; limit=0 gives an empty list. On a fresh state,
        // kind=gate&offset=1&limit=2 skips the gate entry from 12 minutes ago and returns the ones
        // from 1500 and 3000 minutes ago.
        for (auto it = state_.audit.rbegin(); it != state_.audit.rend() && list.size() < limit; ++it) {
            if (kind && it->kind != *kind) continue;
            if (skipped++ < offset) continue;
            list.push_back(to_json(*it));
        }
        return list;
    }

    // Records a client-supplied entry. blocked defaults to false and device_id to empty when
    // absent, and the answer is only the new entry's id.
    Reply audit_append(const OperationCall& call) {
        BodyFields body(call.request.body);
        std::string kind = body.filled_text("kind");
        std::string subject = body.filled_text("subject");
        Json payload = body.value("payload");
        const auto device_id = body.optional_text("device_id");
        const auto blocked = body.optional_boolean("blocked");
        // refusal() is consulted only after every field has been read, and nothing is recorded
        // when it reports one.
        if (auto refused = body.refusal()) return std::unexpected(*refused);
        return record(std::move(kind), std::move(subject), std::move(payload), blocked.value_or(false),
                      device_id.value_or(""))
            .id;
    }

    // The reason is read but kept nowhere; only the subject decides what goes.
    Reply audit_forget(const OperationCall& call) {
        BodyFields body(call.request.body);
        const std::string subject = body.filled_text("subject");
        (void)body.optional_text("reason");
        if (auto refused = body.refusal()) return std::unexpected(*refused);
        // Removes every audit entry whose subject matches exactly, whatever its kind, and adds the
        // count to audit_forgotten, which status reports. The removal itself leaves no audit
        // entry.
        const auto cleared =
            std::erase_if(state_.audit, [&](const AuditRecord& entry) { return entry.subject == subject; });
        state_.audit_forgotten += cleared;
        return Json{{"cleared", cleared},
                    {"note", cleared == 0 ? "nothing was held about this subject"
                                          : "forgotten for good; this cannot be undone"}};
    }

    Reply inflight_list(const OperationCall&) { return list_json(state_.inflight); }

    // deadline_ms is an absolute time in epoch milliseconds, with 0 meaning no deadline. A
    // negative value is refused only after the body has passed its own checks, and every new
    // transaction starts as "queued".
    Reply inflight_create(const OperationCall& call) {
        BodyFields body(call.request.body);
        std::string title = body.filled_text("title");
        const std::int64_t deadline = body.integer("deadline_ms");
        const auto next_step = body.optional_text("next_step");
        const auto rollback_hint = body.optional_text("rollback_hint");
        if (auto refused = body.refusal()) return std::unexpected(*refused);
        if (deadline < 0) return std::unexpected(bad_request("`deadline_ms` must not be negative (0: no deadline)"));
        state_.inflight.push_back({.id = state_.next_id("if"),
                                   .title = std::move(title),
                                   .state = "queued",
                                   .next_step = next_step.value_or(""),
                                   .rollback_hint = rollback_hint.value_or(""),
                                   .deadline_ms = deadline,
                                   .created_at = now_ms()});
        return state_.inflight.back().id;
    }

    // Transactions past their deadline are rolled back and leave the list.
    Reply inflight_sweep(const OperationCall& call) {
        BodyFields body(call.request.body);
        // Even without fields, the body goes through BodyFields, and any refusal it reports stops
        // the call before anything is removed.
        if (auto refused = body.refusal()) return std::unexpected(*refused);
        const std::int64_t now = now_ms();
        Json notes = Json::array();
        const auto swept = std::erase_if(state_.inflight, [&](const InflightRecord& item) {
            // Only a nonzero deadline that has already passed counts, so deadline 0 never times
            // out. The predicate writes a note for each match as erase_if meets it, which keeps
            // the notes in list order.
            const bool timed_out = item.deadline_ms > 0 && item.deadline_ms < now;
            if (timed_out) {
                notes.push_back(item.id + " \"" + item.title + "\" timed out" +
                                (item.rollback_hint.empty() ? "" : "; rollback: " + item.rollback_hint));
            }
            return timed_out;
        });
        const std::string remaining = std::to_string(state_.inflight.size()) + " still in flight";
        // On a fresh state if-0002 and if-0003 are past their deadlines, so this reads "swept 2
        // timed-out transactions; 2 still in flight"; with nothing swept it starts "nothing timed
        // out; ".
        std::string status_line = swept == 0 ? "nothing timed out; " + remaining
                                             : "swept " + std::to_string(swept) + " timed-out transaction" +
                                                   (swept == 1 ? "" : "s") + "; " + remaining;
        return Json{{"notes", std::move(notes)}, {"status_line", std::move(status_line)}};
    }

    Reply consent_list(const OperationCall&) { return list_json(state_.consents); }

    Reply consent_create(const OperationCall& call) {
        BodyFields body(call.request.body);
        std::string subject = body.filled_text("subject");
        const std::int64_t expires_at = body.integer("expires_at");
        std::string utterance = body.filled_text("utterance");
        const bool formal = body.boolean("formal");
        if (auto refused = body.refusal()) return std::unexpected(*refused);
        const std::int64_t now = now_ms();
        // expires_at 0 means the consent never expires. Otherwise it must be strictly after now,
        // so a value equal to the current millisecond is refused as past.
        if (expires_at < 0 || (expires_at > 0 && expires_at <= now)) {
            return std::unexpected(bad_request("`expires_at` lies in the past (0: never expires)"));
        }
        state_.consents.push_back({.id = state_.next_id("c"),
                                   .subject = std::move(subject),
                                   .utterance = std::move(utterance),
                                   .expires_at = expires_at,
                                   .formal = formal,
                                   .created_at = now});
        // Unlike audit_append and inflight_create, the answer is the whole new record, not just
        // its id.
        return to_json(state_.consents.back());
    }

    Reply consent_revoke(const OperationCall& call) {
        const std::string& id = call.ids.at(0);
        // Removes every consent with that id and answers 404 when there was none; revoking leaves
        // no audit entry.
        if (std::erase_if(state_.consents, [&](const ConsentRecord& consent) { return consent.id == id; }) == 0) {
            return std::unexpected(not_found("no consent with id " + backticked(id)));
        }
        return Json{{"id", id}, {"revoked", true}};
    }

    Reply gate_check(const OperationCall& call) {
        BodyFields body(call.request.body);
        const std::string description = body.filled_text("description");
        const std::string outlet = body.filled_text("outlet");
        (void)body.optional_text("target");
        (void)body.optional_boolean("delegated");
        // target and delegated are read above but play no part in the verdict; only description,
        // outlet and pre_authorized reach judge.
        const bool pre_authorized = body.optional_boolean("pre_authorized").value_or(false);
        if (auto refused = body.refusal()) return std::unexpected(*refused);
        GateVerdict verdict = judge(state_, description, outlet, pre_authorized);
        // Every verdict is audited under kind "gate" with the outlet as subject, and only a deny
        // marks the entry blocked, so audit_blocked in status counts denials.
        record("gate", outlet, Json{{"decision", verdict.decision}, {"description", description}},
               verdict.decision == "deny");
        return Json{{"decision", std::move(verdict.decision)}, {"hint", std::move(verdict.hint)}};
    }

    // Scope names only; the reasons stay out of the answer.
    Json halted_scopes() const {
        Json scopes = Json::array();
        for (const auto& entry : state_.halted) scopes.push_back(entry.first);
        return scopes;
    }

    Reply halt(const OperationCall& call) {
        BodyFields body(call.request.body);
        std::string scope = body.filled_text("scope");
        const auto value = body.optional_text("value");
        std::string reason = body.optional_text("reason").value_or("");
        if (auto refused = body.refusal()) return std::unexpected(*refused);
        Json payload{{"reason", reason}};
        if (value) payload["value"] = *value;
        // The audit entry is written before the scope is stored. Halting a scope again replaces
        // its reason, and value goes only into the audit payload, never into halted.
        record("halt", scope, std::move(payload));
        state_.halted.insert_or_assign(std::move(scope), std::move(reason));
        return Json{{"halted", halted_scopes()}};
    }

    Reply resume(const OperationCall& call) {
        BodyFields body(call.request.body);
        if (auto refused = body.refusal()) return std::unexpected(*refused);
        // The scopes are copied before clearing so the answer lists what was lifted. Each gets its
        // own "resume" audit entry, and with nothing halted the answer is an empty list and
        // nothing is recorded.
        Json resumed = halted_scopes();
        for (const auto& [scope, reason] : state_.halted) record("resume", scope, Json::object());
        state_.halted.clear();
        return Json{{"resumed", std::move(resumed)}};
    }

    Reply breach_list(const OperationCall&) { return list_json(state_.breaches); }

    Reply breach_create(const OperationCall& call) {
        BodyFields body(call.request.body);
        // violated is read with filled_text and impact with text. A breach leaves no audit entry.
        std::string violated = body.filled_text("violated");
        std::string impact = body.text("impact");
        if (auto refused = body.refusal()) return std::unexpected(*refused);
        state_.breaches.push_back({.id = state_.next_id("br"),
                                   .violated = std::move(violated),
                                   .impact = std::move(impact),
                                   .at_ms = now_ms()});
        return to_json(state_.breaches.back());
    }

    // Backups are stored oldest first, so reversing puts the latest first.
    Reply backup_list(const OperationCall&) { return list_json(state_.backups, /*newest_first=*/true); }

    Reply backup_create(const OperationCall& call) {
        BodyFields body(call.request.body);
        if (auto refused = body.refusal()) return std::unexpected(*refused);
        // The id is taken first because the path and digest are built from it; the first new one
        // on a fresh state is bk-0007.
        const std::string id = state_.next_id("bk");
        // The kernel's data grows a little with every entry it holds.
        const std::uint64_t bytes = 48'000'000 + 40'960 * (state_.audit.size() + state_.consents.size());
        // sha256 comes from digest_of(id), not from any file content, and intact is left at the
        // member's default.
        state_.backups.push_back({.id = id,
                                  .path = "/var/lib/orvan/backups/" + id + ".tar.zst",
                                  .bytes = bytes,
                                  .sha256 = digest_of(id),
                                  .created_at = now_ms(),
                                  .verified = false,
                                  .verify_note = "not verified yet"});
        record("backup", id, Json{{"bytes", bytes}});
        return to_json(state_.backups.back());
    }

    Reply backup_verify(const OperationCall& call) {
        BodyFields body(call.request.body);
        const std::string id = body.filled_text("id");
        if (auto refused = body.refusal()) return std::unexpected(*refused);
        // Looks up by id through a projection onto BackupRecord::id; an unknown id answers 404.
        const auto backup = std::ranges::find(state_.backups, id, &BackupRecord::id);
        if (backup == state_.backups.end()) return std::unexpected(not_found("no backup with id " + backticked(id)));
        // verified copies intact, which nothing here changes, so verifying the same backup again
        // gives the same result. On a fresh state bk-0006 comes back unverified with the mismatch
        // note, while bk-0001 to bk-0005 stay verified.
        backup->verified = backup->intact;
        backup->verify_note = backup->intact ? "sha256 matches; test restore passed"
                                             : "sha256 mismatch: the archive is shorter than recorded";
        return to_json(*backup);
    }

    Reply metrics(const OperationCall&) { return to_json(state_.metrics); }

    // The one state every operation reads and changes, seeded once when the domain is built.
    KernelState state_;
};

}  // namespace

// Each call builds a separate domain with its own freshly seeded state.
std::unique_ptr<Domain> make_kernel_domain() { return std::make_unique<KernelDomain>(); }

}  // namespace orvan::local_service
