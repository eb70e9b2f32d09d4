/*
 * Serializes each request body as a JSON object. A constexpr tuple per body pairs each member key
 * with a pointer to the struct member it is taken from. Each write_json overload passes its body
 * and its table to write_object, which writes the members in table order. The tables sit in an
 * anonymous namespace, so other files reach them only through these overloads. Keeping a body's
 * JSON in step with its struct means editing its table.
 */
#include "api/records/request_bodies.hpp"

#include <tuple>

#include "api/json/json_object_writer.hpp"

namespace orvan::api {
namespace {

using json_object::field;

// One table per body, in declaration order: the order the members are written.

constexpr auto kLoginFields = std::tuple{
    field("email", &LoginRequest::email),
    field("password", &LoginRequest::password),
};

// In every table here the key text matches the member's name, but the two are separate: renaming a
// struct member changes only the pointer, and the key string alone decides the name written into
// the JSON.
constexpr auto kPlanOrderFields = std::tuple{
    field("plan_id", &PlanOrderRequest::plan_id),
    field("periods", &PlanOrderRequest::periods),
};

constexpr auto kSettingUpdateFields = std::tuple{
    field("key", &SettingUpdateRequest::key),
    field("value", &SettingUpdateRequest::value),
};

constexpr auto kBackupVerifyFields = std::tuple{
    field("id", &BackupVerifyRequest::id),
};

// Nine entries, from name through acknowledge_confidential. Adding a struct member without an
// entry here leaves it out of this table's writes, and any entry moved here moves in the output.
constexpr auto kProviderCreateFields = std::tuple{
    field("name", &ProviderCreateRequest::name),
    field("protocol", &ProviderCreateRequest::protocol),
    field("base_url", &ProviderCreateRequest::base_url),
    field("model", &ProviderCreateRequest::model),
    field("api_key", &ProviderCreateRequest::api_key),
    field("endpoint", &ProviderCreateRequest::endpoint),
    field("timeout_ms", &ProviderCreateRequest::timeout_ms),
    field("allow_confidential", &ProviderCreateRequest::allow_confidential),
    field("acknowledge_confidential", &ProviderCreateRequest::acknowledge_confidential),
};

// Seven entries, from provider_id to not_confidential_basis. How each member is rendered depends
// on its type and on write_object, not on this table.
constexpr auto kCompletionFields = std::tuple{
    field("provider_id", &CompletionRequest::provider_id),
    field("prompt", &CompletionRequest::prompt),
    field("system", &CompletionRequest::system),
    field("temperature", &CompletionRequest::temperature),
    field("max_tokens", &CompletionRequest::max_tokens),
    field("confidential_criteria", &CompletionRequest::confidential_criteria),
    field("not_confidential_basis", &CompletionRequest::not_confidential_basis),
};

constexpr auto kPluginCapabilityFields = std::tuple{
    field("capability", &PluginCapabilityRequest::capability),
};

constexpr auto kPluginToggleFields = std::tuple{
    field("enabled", &PluginToggleRequest::enabled),
};

constexpr auto kDeviceRegisterFields = std::tuple{
    field("name", &DeviceRegisterRequest::name),
    field("platform", &DeviceRegisterRequest::platform),
};

// Five entries, with payload written third and blocked last.
constexpr auto kAuditAppendFields = std::tuple{
    field("kind", &AuditAppendRequest::kind),
    field("subject", &AuditAppendRequest::subject),
    field("payload", &AuditAppendRequest::payload),
    field("device_id", &AuditAppendRequest::device_id),
    field("blocked", &AuditAppendRequest::blocked),
};

constexpr auto kForgetFields = std::tuple{
    field("subject", &ForgetRequest::subject),
    field("reason", &ForgetRequest::reason),
};

constexpr auto kInflightCreateFields = std::tuple{
    field("title", &InflightCreateRequest::title),
    field("deadline_ms", &InflightCreateRequest::deadline_ms),
    field("next_step", &InflightCreateRequest::next_step),
    field("rollback_hint", &InflightCreateRequest::rollback_hint),
};

constexpr auto kConsentCreateFields = std::tuple{
    field("subject", &ConsentCreateRequest::subject),
    field("expires_at", &ConsentCreateRequest::expires_at),
    field("utterance", &ConsentCreateRequest::utterance),
    field("formal", &ConsentCreateRequest::formal),
};

// Five entries, from description to pre_authorized, written in this order.
constexpr auto kGateFields = std::tuple{
    field("description", &GateRequest::description),
    field("outlet", &GateRequest::outlet),
    field("target", &GateRequest::target),
    field("delegated", &GateRequest::delegated),
    field("pre_authorized", &GateRequest::pre_authorized),
};

constexpr auto kHaltFields = std::tuple{
    field("scope", &HaltRequest::scope),
    field("value", &HaltRequest::value),
    field("reason", &HaltRequest::reason),
};

constexpr auto kBreachCreateFields = std::tuple{
    field("violated", &BreachCreateRequest::violated),
    field("impact", &BreachCreateRequest::impact),
};

}  // namespace

using json_object::write_object;

// Overload resolution on the body's type picks the table. A request type with no overload here has
// no write_json from this file, and each overload reads its body only through its table's member
// pointers.
void write_json(std::string& out, const LoginRequest& body) { write_object(out, body, kLoginFields); }
void write_json(std::string& out, const PlanOrderRequest& body) { write_object(out, body, kPlanOrderFields); }
void write_json(std::string& out, const SettingUpdateRequest& body) { write_object(out, body, kSettingUpdateFields); }
void write_json(std::string& out, const BackupVerifyRequest& body) { write_object(out, body, kBackupVerifyFields); }
void write_json(std::string& out, const ProviderCreateRequest& body) { write_object(out, body, kProviderCreateFields); }
void write_json(std::string& out, const CompletionRequest& body) { write_object(out, body, kCompletionFields); }
void write_json(std::string& out, const PluginCapabilityRequest& body) { write_object(out, body, kPluginCapabilityFields); }
void write_json(std::string& out, const PluginToggleRequest& body) { write_object(out, body, kPluginToggleFields); }
void write_json(std::string& out, const DeviceRegisterRequest& body) { write_object(out, body, kDeviceRegisterFields); }
void write_json(std::string& out, const AuditAppendRequest& body) { write_object(out, body, kAuditAppendFields); }
void write_json(std::string& out, const ForgetRequest& body) { write_object(out, body, kForgetFields); }
void write_json(std::string& out, const InflightCreateRequest& body) { write_object(out, body, kInflightCreateFields); }
void write_json(std::string& out, const ConsentCreateRequest& body) { write_object(out, body, kConsentCreateFields); }
void write_json(std::string& out, const GateRequest& body) { write_object(out, body, kGateFields); }
void write_json(std::string& out, const HaltRequest& body) { write_object(out, body, kHaltFields); }
void write_json(std::string& out, const BreachCreateRequest& body) { write_object(out, body, kBreachCreateFields); }

}  // namespace orvan::api
