// What the local service's kernel holds: its audit trail, in-flight
// transactions, consents, breaches, backups, halts and learning metrics,
// each record written as the console reads it. The kernel domain
// (kernel_domain.cpp) serves it; kernel_seed.cpp fills it with a few days of
// believable use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "local_service/reply.hpp"

namespace orvan::local_service::kernel {

struct AuditRecord {
    std::string id;
    std::string kind;
    std::string subject;
    Json payload;
    std::string device_id;
    bool blocked = false;
    std::int64_t at_ms = 0;
};

struct InflightRecord {
    std::string id;
    std::string title;
    std::string state;  // "queued", "running", "awaiting_confirmation"
    std::string next_step;
    std::string rollback_hint;
    std::int64_t deadline_ms = 0;  // 0: none, never times out
    std::int64_t created_at = 0;
};

struct ConsentRecord {
    std::string id;
    std::string subject;
    std::string utterance;
    std::int64_t expires_at = 0;  // 0: never
    bool formal = false;
    std::int64_t created_at = 0;
};

struct BreachRecord {
    std::string id;
    std::string violated;
    std::string impact;
    std::int64_t at_ms = 0;
};

struct BackupRecord {
    std::string id;
    std::string path;
    std::uint64_t bytes = 0;
    std::string sha256;
    std::int64_t created_at = 0;
    bool verified = false;
    std::string verify_note;
    bool intact = true;  // whether a verification passes
};

struct Metrics {
    std::vector<std::string> saved;
    std::uint32_t asked = 0;
    std::uint32_t interrupted = 0;
    std::uint32_t rework = 0;
    std::string note;
};

struct KernelState {
    std::vector<AuditRecord> audit;  // oldest first
    std::size_t audit_forgotten = 0;
    std::vector<InflightRecord> inflight;  // oldest first
    std::vector<ConsentRecord> consents;   // oldest first
    std::vector<BreachRecord> breaches;    // the open ones, oldest first
    std::vector<BackupRecord> backups;     // oldest first
    std::map<std::string, std::string> halted;  // scope → reason
    std::size_t rules = 17;
    std::size_t user_model = 9;
    Metrics metrics;
    std::map<std::string, std::size_t> last_number;  // of the ids given, by prefix

    // A new id: the prefix and its next number, as in "au-0043".
    [[nodiscard]] std::string next_id(const std::string& prefix);
    [[nodiscard]] Json status() const;
};

// A kernel seeded as of `now_ms`: past and future times are relative to it.
[[nodiscard]] KernelState seeded_state(std::int64_t now_ms);

[[nodiscard]] Json to_json(const AuditRecord& record);
[[nodiscard]] Json to_json(const InflightRecord& record);
[[nodiscard]] Json to_json(const ConsentRecord& record);
[[nodiscard]] Json to_json(const BreachRecord& record);
[[nodiscard]] Json to_json(const BackupRecord& record);
[[nodiscard]] Json to_json(const Metrics& metrics);

// A made-up SHA-256 text for a backup: 64 hexadecimal digits that depend on `seed`.
[[nodiscard]] std::string digest_of(const std::string& seed);

}  // namespace orvan::local_service::kernel
