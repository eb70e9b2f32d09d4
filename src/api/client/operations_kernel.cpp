/*
 * Maps each kernel call (status, audit, in-flight items, consents, gate, halt and resume,
 * breaches, backups, metrics) to one request with the caller's token. Only consent_revoke takes an
 * id, so it alone is a coroutine that builds and checks its path before sending. Calls with
 * nothing beyond the token send the empty JSON object when they POST.
 */
#include "api/client/operations_kernel.hpp"

#include "api/client/operations_empty_body.hpp"
#include "api/client/operations_paths.hpp"

namespace orvan::api {

ApiTask<StatusView> kernel_status_get(std::string token) {
    return get<StatusView>("/api/kernel/status", std::move(token));
}

ApiTask<std::vector<AuditEntry>> audit_list(std::string token, AuditQuery query) {
    // The query string comes from audit_list_path: AuditQuery{.offset = 40} asks for
    // limit=100&offset=40, and a kind is appended only when set.
    return get<std::vector<AuditEntry>>(audit_list_path(query), std::move(token));
}

ApiTask<std::string> audit_append(std::string token, AuditAppendRequest body) {
    // The reply is read as a plain string rather than as a record.
    return post<std::string>("/api/kernel/audit", std::move(token), std::move(body));
}

ApiTask<ForgetResult> audit_forget(std::string token, ForgetRequest body) {
    return post<ForgetResult>("/api/kernel/forget", std::move(token), std::move(body));
}

ApiTask<std::vector<InflightItem>> inflight_list(std::string token) {
    return get<std::vector<InflightItem>>("/api/kernel/inflight", std::move(token));
}

ApiTask<std::string> inflight_create(std::string token, InflightCreateRequest body) {
    return post<std::string>("/api/kernel/inflight", std::move(token), std::move(body));
}

ApiTask<SweepResult> inflight_sweep(std::string token) {
    // Sweep takes no input, so its body is the empty object.
    return post<SweepResult>("/api/kernel/inflight/sweep", std::move(token), detail::empty_object());
}

ApiTask<std::vector<json::Value>> consent_list(std::string token) {
    return get<std::vector<json::Value>>("/api/kernel/consents", std::move(token));
}

ApiTask<json::Value> consent_create(std::string token, ConsentCreateRequest body) {
    return post<json::Value>("/api/kernel/consents", std::move(token), std::move(body));
}

ApiTask<void> consent_revoke(std::string token, std::string id) {
    auto path = detail::object_path("/api/kernel/consents/", id, "/revoke");
    if (!path) co_return detail::unbuildable();
    // This revoke uses DELETE on a path ending in /revoke, unlike the POSTs of the plugin revoke.
    co_return co_await del(std::move(*path), std::move(token));
}

ApiTask<GateView> gate_check(std::string token, GateRequest body) {
    return post<GateView>("/api/kernel/gate", std::move(token), std::move(body));
}

ApiTask<void> kernel_halt(std::string token, HaltRequest body) {
    // Halt and resume both give a void result; only halt carries a body built by the caller.
    return post_discard("/api/kernel/halt", std::move(token), std::move(body));
}

ApiTask<void> kernel_resume(std::string token) {
    return post_discard("/api/kernel/resume", std::move(token), detail::empty_object());
}

ApiTask<std::vector<json::Value>> breach_list(std::string token) {
    return get<std::vector<json::Value>>("/api/kernel/breaches", std::move(token));
}

ApiTask<json::Value> breach_create(std::string token, BreachCreateRequest body) {
    return post<json::Value>("/api/kernel/breaches", std::move(token), std::move(body));
}

ApiTask<std::vector<BackupRecord>> backup_list(std::string token) {
    return get<std::vector<BackupRecord>>("/api/kernel/backups", std::move(token));
}

ApiTask<BackupRecord> backup_create(std::string token) {
    // Create and verify both read the reply as a BackupRecord; create sends the empty object,
    // verify the caller's request.
    return post<BackupRecord>("/api/kernel/backups", std::move(token), detail::empty_object());
}

ApiTask<BackupRecord> backup_verify(std::string token, BackupVerifyRequest body) {
    return post<BackupRecord>("/api/kernel/backups/verify", std::move(token), std::move(body));
}

ApiTask<MetricsDetail> kernel_metrics_get(std::string token) {
    return get<MetricsDetail>("/api/kernel/metrics", std::move(token));
}

}  // namespace orvan::api
