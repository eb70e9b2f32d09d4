// The kernel's endpoints, one operation each. Every one takes the sign-in
// token first (the empty text sends no Authorization header), then the
// object's id, then the body; each gives its result or a message text.
//
//   auto entries = co_await audit_list(token, AuditQuery{});
//   auto revoked = co_await consent_revoke(token, id);   // an id of "." or ".." sends nothing
#pragma once

#include <string>
#include <vector>

#include "api/client/audit_query.hpp"
#include "api/json/json_value.hpp"
#include "api/records/kernel_records.hpp"
#include "api/records/request_bodies.hpp"
#include "api/client/request_core.hpp"

namespace orvan::api {

// GET /api/kernel/status
[[nodiscard]] ApiTask<StatusView> kernel_status_get(std::string token);
// GET /api/kernel/audit?limit={}&offset={}[&kind={}]
[[nodiscard]] ApiTask<std::vector<AuditEntry>> audit_list(std::string token, AuditQuery query);
// POST /api/kernel/audit; `data` must be a JSON string
[[nodiscard]] ApiTask<std::string> audit_append(std::string token, AuditAppendRequest body);
// POST /api/kernel/forget
[[nodiscard]] ApiTask<ForgetResult> audit_forget(std::string token, ForgetRequest body);
// GET /api/kernel/inflight
[[nodiscard]] ApiTask<std::vector<InflightItem>> inflight_list(std::string token);
// POST /api/kernel/inflight; `data` must be a JSON string
[[nodiscard]] ApiTask<std::string> inflight_create(std::string token, InflightCreateRequest body);
// POST /api/kernel/inflight/sweep with {}
[[nodiscard]] ApiTask<SweepResult> inflight_sweep(std::string token);
// GET /api/kernel/consents
[[nodiscard]] ApiTask<std::vector<json::Value>> consent_list(std::string token);
// POST /api/kernel/consents
[[nodiscard]] ApiTask<json::Value> consent_create(std::string token, ConsentCreateRequest body);
// DELETE /api/kernel/consents/{id}/revoke
[[nodiscard]] ApiTask<void> consent_revoke(std::string token, std::string id);
// POST /api/kernel/gate
[[nodiscard]] ApiTask<GateView> gate_check(std::string token, GateRequest body);
// POST /api/kernel/halt
[[nodiscard]] ApiTask<void> kernel_halt(std::string token, HaltRequest body);
// POST /api/kernel/resume with {}
[[nodiscard]] ApiTask<void> kernel_resume(std::string token);
// GET /api/kernel/breaches
[[nodiscard]] ApiTask<std::vector<json::Value>> breach_list(std::string token);
// POST /api/kernel/breaches
[[nodiscard]] ApiTask<json::Value> breach_create(std::string token, BreachCreateRequest body);
// GET /api/kernel/backups
[[nodiscard]] ApiTask<std::vector<BackupRecord>> backup_list(std::string token);
// POST /api/kernel/backups with {}
[[nodiscard]] ApiTask<BackupRecord> backup_create(std::string token);
// POST /api/kernel/backups/verify
[[nodiscard]] ApiTask<BackupRecord> backup_verify(std::string token, BackupVerifyRequest body);
// GET /api/kernel/metrics
[[nodiscard]] ApiTask<MetricsDetail> kernel_metrics_get(std::string token);

}  // namespace orvan::api
