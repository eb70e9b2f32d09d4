/*
 * Each function turns one client call into one request through the get, post, post_discard and del
 * helpers, moving the token along. Collection calls are plain functions that hand back the
 * helper's task. Calls on one object are coroutines: they first build the path with object_path
 * and, when the id can't form a single path segment, finish with the unbuildable error before any
 * request is made. Calls that need no body send the empty JSON object.
 */
#include "api/client/operations_assets.hpp"

#include "api/client/operations_empty_body.hpp"
#include "api/client/operations_paths.hpp"

namespace orvan::api {

ApiTask<std::vector<ModelProviderView>> provider_list(std::string token) {
    // Not a coroutine: there is no path to check, so the task from get is returned as it is.
    return get<std::vector<ModelProviderView>>("/api/providers", std::move(token));
}

ApiTask<ModelProviderView> provider_create(std::string token, ProviderCreateRequest body) {
    return post<ModelProviderView>("/api/providers", std::move(token), std::move(body));
}

ApiTask<void> provider_delete(std::string token, std::string id) {
    // An empty id would leave "/api/providers/", the whole collection.
    auto path = id.empty() ? std::nullopt : detail::object_path("/api/providers/", id);
    // The refusal becomes the task's error result; del is never called.
    if (!path) co_return detail::unbuildable();
    co_return co_await del(std::move(*path), std::move(token));
}

ApiTask<CompletionView> model_completion(std::string token, CompletionRequest body) {
    return post<CompletionView>("/api/models/completions", std::move(token), std::move(body));
}

ApiTask<std::vector<json::Value>> plugin_list(std::string token) {
    return get<std::vector<json::Value>>("/api/plugins", std::move(token));
}

// Grant and revoke take the same body type and differ only in the path suffix.
ApiTask<json::Value> plugin_grant(std::string token, std::string id, PluginCapabilityRequest body) {
    auto path = detail::object_path("/api/plugins/", id, "/grant");
    if (!path) co_return detail::unbuildable();
    co_return co_await post<json::Value>(std::move(*path), std::move(token), std::move(body));
}

ApiTask<json::Value> plugin_revoke(std::string token, std::string id, PluginCapabilityRequest body) {
    auto path = detail::object_path("/api/plugins/", id, "/revoke");
    if (!path) co_return detail::unbuildable();
    co_return co_await post<json::Value>(std::move(*path), std::move(token), std::move(body));
}

ApiTask<json::Value> plugin_toggle(std::string token, std::string id, bool enabled) {
    auto path = detail::object_path("/api/plugins/", id, "/toggle");
    if (!path) co_return detail::unbuildable();
    // The bool is wrapped in the request body type rather than sent bare.
    PluginToggleRequest body{.enabled = enabled};
    co_return co_await post<json::Value>(std::move(*path), std::move(token), std::move(body));
}

ApiTask<json::Value> plugin_unload(std::string token, std::string id) {
    auto path = detail::object_path("/api/plugins/", id, "/unload");
    if (!path) co_return detail::unbuildable();
    co_return co_await post<json::Value>(std::move(*path), std::move(token), detail::empty_object());
}

ApiTask<DevicesView> device_list(std::string token) {
    return get<DevicesView>("/api/devices", std::move(token));
}

ApiTask<DeviceView> device_register(std::string token, DeviceRegisterRequest body) {
    return post<DeviceView>("/api/devices", std::move(token), std::move(body));
}

ApiTask<void> device_heartbeat(std::string token, std::string id) {
    auto path = detail::object_path("/api/devices/", id, "/heartbeat");
    if (!path) co_return detail::unbuildable();
    // Heartbeat, promote and remove share this shape: checked path, empty object, void result.
    co_return co_await post_discard(std::move(*path), std::move(token), detail::empty_object());
}

ApiTask<void> device_promote(std::string token, std::string id) {
    auto path = detail::object_path("/api/devices/", id, "/promote");
    if (!path) co_return detail::unbuildable();
    co_return co_await post_discard(std::move(*path), std::move(token), detail::empty_object());
}

ApiTask<void> device_remove(std::string token, std::string id) {
    auto path = detail::object_path("/api/devices/", id, "/remove");
    if (!path) co_return detail::unbuildable();
    co_return co_await post_discard(std::move(*path), std::move(token), detail::empty_object());
}

}  // namespace orvan::api
