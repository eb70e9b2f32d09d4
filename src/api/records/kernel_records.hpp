// Records the service returns about its kernel: status, backups, learning
// metrics, audit entries, the outcome of a forget, in-flight transactions,
// the outcome of a sweep and the gate's verdict. Each record is followed by
// how it is read (record_fields.hpp); read them with convert_data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "api/json/json_value.hpp"
#include "api/records/record_fields.hpp"

namespace orvan::api {

// The kernel status; unlike most records here, every field is required, so any missing key fails
// the whole read.
struct StatusView {
    std::string version;
    std::string spec_version;
    std::size_t audit = 0;
    std::size_t audit_forgotten = 0;
    std::size_t audit_blocked = 0;
    std::size_t inflight = 0;
    std::size_t inflight_awaiting_me = 0;
    std::size_t rules = 0;
    std::size_t user_model = 0;
    std::size_t consents = 0;
    std::size_t breaches_open = 0;
    // The {0, 0} initialiser is never what a read yields, since the field is required; it only
    // sets a default-constructed StatusView.
    std::pair<std::size_t, std::size_t> backups{0, 0};  // (total, restorable)
    std::string platform;
    friend bool operator==(const StatusView&, const StatusView&) = default;
};

// The nine counts and both backup figures name as::Size because std::size_t is std::uint64_t here,
// which makes their errors name usize. In the array form all thirteen elements must be present, in
// this order.
template <> struct RecordFields<StatusView> {
    static constexpr std::string_view name = "StatusView";
    static constexpr auto fields = std::tuple{
        required("version", &StatusView::version),
        required("spec_version", &StatusView::spec_version),
        required<as::Size>("audit", &StatusView::audit),
        required<as::Size>("audit_forgotten", &StatusView::audit_forgotten),
        required<as::Size>("audit_blocked", &StatusView::audit_blocked),
        required<as::Size>("inflight", &StatusView::inflight),
        required<as::Size>("inflight_awaiting_me", &StatusView::inflight_awaiting_me),
        required<as::Size>("rules", &StatusView::rules),
        required<as::Size>("user_model", &StatusView::user_model),
        required<as::Size>("consents", &StatusView::consents),
        required<as::Size>("breaches_open", &StatusView::breaches_open),
        required<as::Pair<as::Size, as::Size>>("backups", &StatusView::backups),
        required("platform", &StatusView::platform),
    };
};

// A backup record; every field is defaulted, with bytes read as u64 and created_at as i64.
struct BackupRecord {
    std::string id;
    std::string path;
    std::uint64_t bytes = 0;
    std::string sha256;
    std::int64_t created_at = 0;
    bool verified = false;
    std::string verify_note;
    friend bool operator==(const BackupRecord&, const BackupRecord&) = default;
};

template <> struct RecordFields<BackupRecord> {
    static constexpr std::string_view name = "BackupRecord";
    static constexpr auto fields = std::tuple{
        defaulted("id", &BackupRecord::id),
        defaulted("path", &BackupRecord::path),
        defaulted("bytes", &BackupRecord::bytes),
        defaulted("sha256", &BackupRecord::sha256),
        defaulted("created_at", &BackupRecord::created_at),
        defaulted("verified", &BackupRecord::verified),
        defaulted("verify_note", &BackupRecord::verify_note),
    };
};

// Learning metrics; saved is a list of texts and the three counters are u32, all defaulting to
// empty or zero.
struct MetricsDetail {
    std::vector<std::string> saved;
    std::uint32_t asked = 0;
    std::uint32_t interrupted = 0;
    std::uint32_t rework = 0;
    std::string note;
    friend bool operator==(const MetricsDetail&, const MetricsDetail&) = default;
};

// Every field is defaulted; in the array form saved comes first, so a list of texts must lead.
template <> struct RecordFields<MetricsDetail> {
    static constexpr std::string_view name = "MetricsDetail";
    static constexpr auto fields = std::tuple{
        defaulted("saved", &MetricsDetail::saved),
        defaulted("asked", &MetricsDetail::asked),
        defaulted("interrupted", &MetricsDetail::interrupted),
        defaulted("rework", &MetricsDetail::rework),
        defaulted("note", &MetricsDetail::note),
    };
};

// An audit entry; only kind and subject are required.
struct AuditEntry {
    std::string id;
    std::string kind;
    std::string subject;
    json::Value payload;  // held exactly as received; null when absent
    std::string device_id;
    bool blocked = false;
    std::int64_t at_ms = 0;
    friend bool operator==(const AuditEntry&, const AuditEntry&) = default;
};

// Because id comes first and array elements are positional, the array form needs at least three
// elements (id, kind, subject), even though id itself is defaulted.
template <> struct RecordFields<AuditEntry> {
    static constexpr std::string_view name = "AuditEntry";
    static constexpr auto fields = std::tuple{
        defaulted("id", &AuditEntry::id),
        required("kind", &AuditEntry::kind),
        required("subject", &AuditEntry::subject),
        defaulted("payload", &AuditEntry::payload),
        defaulted("device_id", &AuditEntry::device_id),
        defaulted("blocked", &AuditEntry::blocked),
        defaulted("at_ms", &AuditEntry::at_ms),
    };
};

// The outcome of a forget; both fields are required.
struct ForgetResult {
    std::size_t cleared = 0;
    std::string note;
    friend bool operator==(const ForgetResult&, const ForgetResult&) = default;
};

// cleared names as::Size so its errors say usize; a missing cleared or note fails the read.
template <> struct RecordFields<ForgetResult> {
    static constexpr std::string_view name = "ForgetResult";
    static constexpr auto fields = std::tuple{
        required<as::Size>("cleared", &ForgetResult::cleared),
        required("note", &ForgetResult::note),
    };
};

// An in-flight transaction; title is its only required field.
struct InflightItem {
    std::string id;
    std::string title;
    std::string state;
    std::string next_step;
    std::string rollback_hint;
    std::int64_t deadline_ms = 0;
    std::int64_t created_at = 0;
    friend bool operator==(const InflightItem&, const InflightItem&) = default;
};

// As with AuditEntry, the defaulted id before title means an array needs at least two elements.
// For example, ["i1","Move"] sets id and title and leaves the rest empty or 0.
template <> struct RecordFields<InflightItem> {
    static constexpr std::string_view name = "InflightItem";
    static constexpr auto fields = std::tuple{
        defaulted("id", &InflightItem::id),
        required("title", &InflightItem::title),
        defaulted("state", &InflightItem::state),
        defaulted("next_step", &InflightItem::next_step),
        defaulted("rollback_hint", &InflightItem::rollback_hint),
        defaulted("deadline_ms", &InflightItem::deadline_ms),
        defaulted("created_at", &InflightItem::created_at),
    };
};

// The outcome of a sweep; both fields are defaulted, so {} reads as no notes and an empty status
// line.
struct SweepResult {
    std::vector<std::string> notes;
    std::string status_line;
    friend bool operator==(const SweepResult&, const SweepResult&) = default;
};

template <> struct RecordFields<SweepResult> {
    static constexpr std::string_view name = "SweepResult";
    static constexpr auto fields = std::tuple{
        defaulted("notes", &SweepResult::notes),
        defaulted("status_line", &SweepResult::status_line),
    };
};

// The gate's verdict; decision and hint both default to empty texts, so an absent key and an empty
// string read the same.
struct GateView {
    std::string decision;
    std::string hint;
    friend bool operator==(const GateView&, const GateView&) = default;
};

// Array form: [] is accepted and leaves both fields empty, and ["d"] sets decision only.
template <> struct RecordFields<GateView> {
    static constexpr std::string_view name = "GateView";
    static constexpr auto fields = std::tuple{
        defaulted("decision", &GateView::decision),
        defaulted("hint", &GateView::hint),
    };
};

}  // namespace orvan::api
