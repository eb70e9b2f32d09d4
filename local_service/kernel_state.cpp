/*
 * Gives the kernel state its id allocation and status summary, the JSON shape of each kind of
 * record, and a fixed 64-digit hex digest derived from a seed string. Ids come from one counter
 * per prefix, so each list numbers its records from 0001 on its own. status() counts over the
 * lists it holds and changes nothing. Each to_json copies a record's fields under the same names,
 * and a breach is always reported as open.
 */
#include "local_service/kernel_state.hpp"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace orvan::local_service::kernel {

std::string KernelState::next_id(const std::string& prefix) {
    char number[24];
    // The pre-increment makes a prefix's first id end in 0001, e.g. "bk-0001". %04zu pads to four
    // digits and simply widens past 9999, and 24 bytes hold any size_t.
    std::snprintf(number, sizeof number, "%04zu", ++last_number[prefix]);
    return prefix + "-" + number;
}

Json KernelState::status() const {
    const auto blocked = std::ranges::count_if(audit, &AuditRecord::blocked);
    const auto awaiting = std::ranges::count_if(
        inflight, [](const InflightRecord& item) { return item.state == "awaiting_confirmation"; });
    const auto verified = std::ranges::count_if(backups, &BackupRecord::verified);
    // backups is the pair [total, verified]; a fresh seed gives [6, 5], with audit_blocked 2 and
    // inflight_awaiting_me 1.
    return Json{
        {"version", "0.9.3"},
        {"spec_version", "1.0"},
        {"audit", audit.size()},
        {"audit_forgotten", audit_forgotten},
        {"audit_blocked", blocked},
        {"inflight", inflight.size()},
        {"inflight_awaiting_me", awaiting},
        {"rules", rules},
        {"user_model", user_model},
        {"consents", consents.size()},
        {"breaches_open", breaches.size()},
        {"backups", Json::array({backups.size(), verified})},
        {"platform", "linux-x86_64"},
    };
}

Json to_json(const AuditRecord& record) {
    return Json{{"id", record.id},           {"kind", record.kind},       {"subject", record.subject},
                {"payload", record.payload}, {"device_id", record.device_id}, {"blocked", record.blocked},
                {"at_ms", record.at_ms}};
}

Json to_json(const InflightRecord& record) {
    return Json{{"id", record.id},
                {"title", record.title},
                {"state", record.state},
                {"next_step", record.next_step},
                {"rollback_hint", record.rollback_hint},
                {"deadline_ms", record.deadline_ms},
                {"created_at", record.created_at}};
}

Json to_json(const ConsentRecord& record) {
    return Json{{"id", record.id},
                {"subject", record.subject},
                {"utterance", record.utterance},
                {"expires_at", record.expires_at},
                {"formal", record.formal},
                {"created_at", record.created_at}};
}

Json to_json(const BreachRecord& record) {
    return Json{{"id", record.id},
                {"violated", record.violated},
                {"impact", record.impact},
                {"status", "open"},
                {"at_ms", record.at_ms}};
}

Json to_json(const BackupRecord& record) {
    return Json{{"id", record.id},
                {"path", record.path},
                {"bytes", record.bytes},
                {"sha256", record.sha256},
                {"created_at", record.created_at},
                {"verified", record.verified},
                {"verify_note", record.verify_note}};
}

Json to_json(const Metrics& metrics) {
    return Json{{"saved", metrics.saved},
                {"asked", metrics.asked},
                {"interrupted", metrics.interrupted},
                {"rework", metrics.rework},
                {"note", metrics.note}};
}

// Four LCG steps each give 16 hex digits, top nibble first, for 64 in all. The same seed gives the
// same digest within a run, since std::hash is only required to be consistent within one execution
// of a program.
std::string digest_of(const std::string& seed) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string digest;
    std::size_t state = std::hash<std::string>{}(seed);
    while (digest.size() < 64) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;  // an LCG step: stable, spread out
        for (int shift = 60; shift >= 0 && digest.size() < 64; shift -= 4) {
            digest.push_back(kDigits[(state >> shift) & 0xF]);
        }
    }
    return digest;
}

}  // namespace orvan::local_service::kernel
