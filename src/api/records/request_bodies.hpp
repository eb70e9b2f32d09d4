// The bodies of the console's POST requests, as plain values, and their
// writers. A writer appends the body as compact JSON, members in declaration
// order, leaving out optional members that hold no value.
//
//   ForgetRequest body{.subject = "alice"};
//   std::string out;
//   write_json(out, body);   // {"subject":"alice"}
//
// write_body() in api/body_buffer.hpp gives a body's text in a fresh buffer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/json/json_value.hpp"

namespace orvan::api {

// Both members are plain strings, so both are always written; an empty password still appears as
// "password":"" rather than being left out.
struct LoginRequest {
    std::string email;
    std::string password;
};

// With periods unset the body is {"plan_id":"basic"} alone; with periods set to 3 it becomes
// {"plan_id":"basic","periods":3}.
struct PlanOrderRequest {
    std::string plan_id;
    std::optional<std::uint32_t> periods;
};

struct SettingUpdateRequest {
    std::string key;
    std::string value;
};

struct BackupVerifyRequest {
    std::string id;
};

// The first four members are always written. The five optional ones appear only when set, so a
// provider with no api_key sends no api_key member at all.
struct ProviderCreateRequest {
    std::string name;
    std::string protocol;
    std::string base_url;
    std::string model;
    std::optional<std::string> api_key;
    std::optional<std::string> endpoint;
    std::optional<std::uint64_t> timeout_ms;
    std::optional<bool> allow_confidential;
    std::optional<bool> acknowledge_confidential;
};

// An engaged but empty confidential_criteria still holds a value, so it is written. An unset one
// is left out, so the two cases stay distinct in the body.
struct CompletionRequest {
    std::string provider_id;
    std::string prompt;
    std::optional<std::string> system;
    std::optional<float> temperature;  // written as null when not finite
    std::optional<std::uint32_t> max_tokens;
    std::optional<std::vector<std::string>> confidential_criteria;
    std::optional<std::string> not_confidential_basis;
};

struct PluginCapabilityRequest {
    std::string capability;
};

// enabled is not optional, so a default-constructed body still writes {"enabled":false}.
struct PluginToggleRequest {
    bool enabled = false;
};

struct DeviceRegisterRequest {
    std::string name;
    std::string platform;
};

// payload holds any json::Value. Once engaged it is written, whatever value it holds.
struct AuditAppendRequest {
    std::string kind;
    std::string subject;
    std::optional<json::Value> payload;
    std::optional<std::string> device_id;
    std::optional<bool> blocked;
};

struct ForgetRequest {
    std::string subject;
    std::optional<std::string> reason;
};

// title and deadline_ms are always written; deadline_ms stays 0 unless the caller sets it.
struct InflightCreateRequest {
    std::string title;
    std::int64_t deadline_ms = 0;
    std::optional<std::string> next_step;
    std::optional<std::string> rollback_hint;
};

struct ConsentCreateRequest {
    std::string subject;
    std::int64_t expires_at = 0;  // 0: never expires
    std::string utterance;
    bool formal = false;
};

struct GateRequest {
    std::string description;
    std::string outlet;
    std::optional<std::string> target;
    std::optional<bool> delegated;
    std::optional<bool> pre_authorized;
};

struct HaltRequest {
    std::string scope;
    std::optional<std::string> value;
    std::optional<std::string> reason;
};

struct BreachCreateRequest {
    std::string violated;
    std::string impact;
};

// Each overload appends to out and keeps any earlier text. Writing two bodies into one string
// gives two objects back to back, so start from an empty string for a single request.
void write_json(std::string& out, const LoginRequest& body);
void write_json(std::string& out, const PlanOrderRequest& body);
void write_json(std::string& out, const SettingUpdateRequest& body);
void write_json(std::string& out, const BackupVerifyRequest& body);
void write_json(std::string& out, const ProviderCreateRequest& body);
void write_json(std::string& out, const CompletionRequest& body);
void write_json(std::string& out, const PluginCapabilityRequest& body);
void write_json(std::string& out, const PluginToggleRequest& body);
void write_json(std::string& out, const DeviceRegisterRequest& body);
void write_json(std::string& out, const AuditAppendRequest& body);
void write_json(std::string& out, const ForgetRequest& body);
void write_json(std::string& out, const InflightCreateRequest& body);
void write_json(std::string& out, const ConsentCreateRequest& body);
void write_json(std::string& out, const GateRequest& body);
void write_json(std::string& out, const HaltRequest& body);
void write_json(std::string& out, const BreachCreateRequest& body);

}  // namespace orvan::api
