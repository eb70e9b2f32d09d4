// The endpoints of model providers, plugins and devices, one operation each.
// Every one takes the sign-in token first (the empty text sends no
// Authorization header), then the object's id, then the body; an id of "."
// or ".." fails with "网络错误：builder error" and sends nothing, as does an
// empty id for provider_delete, whose path would then name the collection.
//
//   auto devices = co_await device_list(token);
//   auto toggled = co_await plugin_toggle(token, plugin_id, true);
#pragma once

#include <string>
#include <vector>

#include "api/records/asset_records.hpp"
#include "api/json/json_value.hpp"
#include "api/records/request_bodies.hpp"
#include "api/client/request_core.hpp"

namespace orvan::api {

// GET /api/providers
[[nodiscard]] ApiTask<std::vector<ModelProviderView>> provider_list(std::string token);
// POST /api/providers
[[nodiscard]] ApiTask<ModelProviderView> provider_create(std::string token, ProviderCreateRequest body);
// DELETE /api/providers/{id}
[[nodiscard]] ApiTask<void> provider_delete(std::string token, std::string id);
// POST /api/models/completions
[[nodiscard]] ApiTask<CompletionView> model_completion(std::string token, CompletionRequest body);
// GET /api/plugins
[[nodiscard]] ApiTask<std::vector<json::Value>> plugin_list(std::string token);
// POST /api/plugins/{id}/grant
[[nodiscard]] ApiTask<json::Value> plugin_grant(std::string token, std::string id, PluginCapabilityRequest body);
// POST /api/plugins/{id}/revoke
[[nodiscard]] ApiTask<json::Value> plugin_revoke(std::string token, std::string id, PluginCapabilityRequest body);
// POST /api/plugins/{id}/toggle with {"enabled":…}
[[nodiscard]] ApiTask<json::Value> plugin_toggle(std::string token, std::string id, bool enabled);
// POST /api/plugins/{id}/unload with {}
[[nodiscard]] ApiTask<json::Value> plugin_unload(std::string token, std::string id);
// GET /api/devices
[[nodiscard]] ApiTask<DevicesView> device_list(std::string token);
// POST /api/devices
[[nodiscard]] ApiTask<DeviceView> device_register(std::string token, DeviceRegisterRequest body);
// POST /api/devices/{id}/heartbeat with {}
[[nodiscard]] ApiTask<void> device_heartbeat(std::string token, std::string id);
// POST /api/devices/{id}/promote with {}
[[nodiscard]] ApiTask<void> device_promote(std::string token, std::string id);
// POST /api/devices/{id}/remove with {}
[[nodiscard]] ApiTask<void> device_remove(std::string token, std::string id);

}  // namespace orvan::api
