// The assets domain of the local service: model providers with a completion
// test, plugins with their capabilities, and devices with the one primary,
// on the state of assets_state.hpp.
//
// A provider's API key goes into its record and stays there: the answers are
// built from to_json(ProviderRecord), which has no member for it, and the
// request log redacts it from the bodies it writes.
#include <algorithm>
#include <memory>

#include "local_service/assets_state.hpp"
#include "local_service/body_fields.hpp"
#include "local_service/domain.hpp"

namespace orvan::local_service {

namespace {

using namespace assets;

// Used in the completion text when the body gives no `max_tokens`.
constexpr std::int64_t kDefaultMaxTokens = 1024;
// Caps how much of the prompt is echoed back in a completion. The ellipsis appended after the cut
// adds bytes beyond this limit.
constexpr std::size_t kPromptExcerptBytes = 80;

// The first `limit` bytes of `text`, cut before a UTF-8 character that would not fit.
std::string excerpt(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) return text;
    // text[limit] exists because the text is longer than the limit. Stepping back over
    // continuation bytes (10xxxxxx) lands the cut on a character's first byte. For example, with
    // limit 80 and a two-byte character at bytes 79 and 80, text[80] is a continuation byte, so
    // end becomes 79 and the whole character is dropped.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end) + "…";
}

// An optional whole number: none when absent or null, a refusal when it is anything else.
std::optional<std::int64_t> optional_integer(BodyFields& body, std::string_view key) {
    if (body.value(key).is_null()) return std::nullopt;
    return body.integer(key);
}

bool is_web_url(std::string_view url) {
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (url.starts_with(scheme) && url.size() > scheme.size()) return true;
    }
    return false;
}

class AssetsDomain final : public Domain {
public:
    // The seeded providers, plugins and devices are stamped with the time the domain is built.
    AssetsDomain() : state_(seeded_assets(now_ms())) {}

    void add_operations(Router& router) override {
        add(router, "provider_list", "GET", "/api/providers", &AssetsDomain::provider_list);
        // api_key after name, protocol, base_url and model.
        add(router, "provider_create", "POST", "/api/providers", &AssetsDomain::provider_create, Access::token, {4});
        add(router, "provider_delete", "DELETE", "/api/providers/{}", &AssetsDomain::provider_delete);
        add(router, "model_completion", "POST", "/api/models/completions", &AssetsDomain::model_completion);
        add(router, "plugin_list", "GET", "/api/plugins", &AssetsDomain::plugin_list);
        add(router, "plugin_grant", "POST", "/api/plugins/{}/grant", &AssetsDomain::plugin_grant);
        add(router, "plugin_revoke", "POST", "/api/plugins/{}/revoke", &AssetsDomain::plugin_revoke);
        add(router, "plugin_toggle", "POST", "/api/plugins/{}/toggle", &AssetsDomain::plugin_toggle);
        add(router, "plugin_unload", "POST", "/api/plugins/{}/unload", &AssetsDomain::plugin_unload);
        add(router, "device_list", "GET", "/api/devices", &AssetsDomain::device_list);
        add(router, "device_register", "POST", "/api/devices", &AssetsDomain::device_register);
        add(router, "device_heartbeat", "POST", "/api/devices/{}/heartbeat", &AssetsDomain::device_heartbeat);
        add(router, "device_promote", "POST", "/api/devices/{}/promote", &AssetsDomain::device_promote);
        add(router, "device_remove", "POST", "/api/devices/{}/remove", &AssetsDomain::device_remove);
    }

private:
    Reply provider_list(const OperationCall&) {
        Json list = Json::array();
        for (const auto& provider : state_.providers) list.push_back(to_json(provider));
        return list;
    }

    Reply provider_create(const OperationCall& call) {
        BodyFields body(call.request.body);
        // Every field is read before refusal() is asked. The value checks below therefore run only
        // on a body whose fields all have the right shape.
        std::string name = body.filled_text("name");
        std::string protocol = body.filled_text("protocol");
        std::string base_url = body.filled_text("base_url");
        std::string model = body.filled_text("model");
        auto api_key = body.optional_text("api_key");
        auto endpoint = body.optional_text("endpoint");
        const auto timeout_ms = optional_integer(body, "timeout_ms");
        const bool allow_confidential = body.optional_boolean("allow_confidential").value_or(false);
        const bool acknowledged = body.optional_boolean("acknowledge_confidential").value_or(false);
        if (auto refused = body.refusal()) return std::unexpected(*refused);
        // Checked in this order: the URL scheme, then the timeout, then the confidential
        // acknowledgement. Only the first failure is reported.
        if (!is_web_url(base_url)) return std::unexpected(bad_request("`base_url` must be an http or https URL"));
        if (timeout_ms && *timeout_ms < 1) return std::unexpected(bad_request("`timeout_ms` must be at least 1"));
        if (allow_confidential && !acknowledged) {
            return std::unexpected(
                bad_request("`allow_confidential` needs `acknowledge_confidential`: confidential content would "
                            "leave for this provider"));
        }
        // Ids come from the shared counter with the "mp" prefix. A missing key or endpoint is
        // stored as an empty string.
        ProviderRecord provider{.id = state_.ids.next("mp"),
                                .name = std::move(name),
                                .protocol = std::move(protocol),
                                .base_url = std::move(base_url),
                                .model = std::move(model),
                                .api_key = std::move(api_key).value_or(""),
                                .endpoint = std::move(endpoint).value_or(""),
                                .allow_confidential = allow_confidential};
        // Set only when given, so an absent timeout keeps the record's own default.
        if (timeout_ms) provider.timeout_ms = static_cast<std::uint64_t>(*timeout_ms);
        state_.providers.push_back(std::move(provider));
        // The answer is built from the stored record, so it shows the same fields provider_list
        // would.
        return to_json(state_.providers.back());
    }

    Reply provider_delete(const OperationCall& call) {
        const std::string& id = call.ids.at(0);
        // erase_if returns how many records it removed; zero means the id was unknown.
        if (std::erase_if(state_.providers, [&](const ProviderRecord& provider) { return provider.id == id; }) == 0) {
            return std::unexpected(not_found("no provider with id " + backticked(id)));
        }
        return Json{{"id", id}, {"deleted", true}};
    }

    // No provider is called: the answer says which one would have answered, to what.
    Reply model_completion(const OperationCall& call) {
        BodyFields body(call.request.body);
        const std::string provider_id = body.filled_text("provider_id");
        const std::string prompt = body.filled_text("prompt");
        (void)body.optional_text("system");
        (void)body.optional_text("not_confidential_basis");
        const auto max_tokens = optional_integer(body, "max_tokens");
        if (auto refused = body.refusal()) return std::unexpected(*refused);
        // Read after the refusal check, so a malformed body is reported first. Only a non-null,
        // non-number value is refused here.
        const Json temperature = body.value("temperature");  // null: absent, or not finite at the console
        if (!temperature.is_null() && !temperature.is_number()) {
            return std::unexpected(bad_request("invalid request body: `temperature` must be a number"));
        }
        const Json criteria = body.value("confidential_criteria");
        if (!criteria.is_null() &&
            (!criteria.is_array() || !std::ranges::all_of(criteria, [](const Json& c) { return c.is_string(); }))) {
            return std::unexpected(
                bad_request("invalid request body: `confidential_criteria` must be a list of texts"));
        }
        // Every body check comes before the provider lookup. A bad body is refused with 400 even
        // when the provider id is unknown.
        if (max_tokens && *max_tokens < 1) return std::unexpected(bad_request("`max_tokens` must be at least 1"));

        const ProviderRecord* provider = state_.provider(provider_id);
        if (!provider) return std::unexpected(not_found("no provider with id " + backticked(provider_id)));
        // An empty list counts as not confidential. Only a non-empty list needs a provider with
        // allow_confidential, else the answer is 403.
        const bool confidential = criteria.is_array() && !criteria.empty();
        if (confidential && !provider->allow_confidential) {
            return std::unexpected(Refusal{
                .code = 403, .message = "provider " + backticked(provider_id) + " does not take confidential content"});
        }
        // For example, model "m1", prompt "hi" and no max_tokens give: Test answer from m1 to
        // "hi", within 1024 tokens.
        return Json{{"text", "Test answer from " + provider->model + " to \"" + excerpt(prompt, kPromptExcerptBytes) +
                                 "\", within " + std::to_string(max_tokens.value_or(kDefaultMaxTokens)) +
                                 " tokens."},
                    {"source", provider->name + "/" + provider->model},
                    {"confidential", confidential},
                    // A model's answer is a lead to check, never evidence.
                    {"trust_ceiling", 0.5},
                    {"is_evidence", false}};
    }

    Reply plugin_list(const OperationCall&) {
        Json list = Json::array();
        for (const auto& plugin : state_.plugins) list.push_back(to_json(plugin));
        return list;
    }

    // The plugin of the path, or the refusal for an unknown one.
    std::expected<PluginRecord*, Refusal> plugin_of(const OperationCall& call) {
        // The path template has one {} placeholder, whose value arrives as the first id.
        const std::string& id = call.ids.at(0);
        PluginRecord* plugin = state_.plugin(id);
        if (!plugin) return std::unexpected(not_found("no plugin with id " + backticked(id)));
        return plugin;
    }

    Reply plugin_grant(const OperationCall& call) {
        BodyFields body(call.request.body);
        std::string capability = body.filled_text("capability");
        // The body is checked before the plugin lookup, so an unknown plugin with a bad body gets
        // 400, not 404.
        if (auto refused = body.refusal()) return std::unexpected(*refused);
        auto plugin = plugin_of(call);
        if (!plugin) return std::unexpected(plugin.error());
        auto& capabilities = (*plugin)->capabilities;
        // Granting a capability the plugin already holds changes nothing and still answers with
        // the plugin.
        if (std::ranges::find(capabilities, capability) == capabilities.end()) {
            capabilities.push_back(std::move(capability));
        }
        return to_json(**plugin);
    }

    Reply plugin_revoke(const OperationCall& call) {
        BodyFields body(call.request.body);
        const std::string capability = body.filled_text("capability");
        if (auto refused = body.refusal()) return std::unexpected(*refused);
        auto plugin = plugin_of(call);
        if (!plugin) return std::unexpected(plugin.error());
        // erase returns the count removed. Revoking a capability the plugin does not hold is a
        // 404, not a silent success.
        if (std::erase((*plugin)->capabilities, capability) == 0) {
            return std::unexpected(
                not_found("plugin " + backticked((*plugin)->id) + " holds no capability " + backticked(capability)));
        }
        return to_json(**plugin);
    }

    Reply plugin_toggle(const OperationCall& call) {
        BodyFields body(call.request.body);
        const bool enabled = body.boolean("enabled");
        if (auto refused = body.refusal()) return std::unexpected(*refused);
        auto plugin = plugin_of(call);
        if (!plugin) return std::unexpected(plugin.error());
        (*plugin)->enabled = enabled;
        // Disabling leaves `loaded` as it was; only unload clears it.
        if (enabled) (*plugin)->loaded = true;  // enabling loads an unloaded plugin again
        return to_json(**plugin);
    }

    Reply plugin_unload(const OperationCall& call) {
        BodyFields body(call.request.body);
        // No fields are read, but the body must still be a JSON object.
        if (auto refused = body.refusal()) return std::unexpected(*refused);
        auto plugin = plugin_of(call);
        if (!plugin) return std::unexpected(plugin.error());
        (*plugin)->loaded = false;
        (*plugin)->enabled = false;
        return to_json(**plugin);
    }

    Reply device_list(const OperationCall&) { return state_.devices_json(); }

    // The first device, or the first after the primary was removed, becomes the primary.
    Reply device_register(const OperationCall& call) {
        BodyFields body(call.request.body);
        std::string name = body.filled_text("name");
        std::string platform = body.filled_text("platform");
        if (auto refused = body.refusal()) return std::unexpected(*refused);
        const std::int64_t now = now_ms();
        // A new device starts online, with both timestamps set to the same moment of registration.
        state_.devices.push_back({.id = state_.ids.next("dev"),
                                  .name = std::move(name),
                                  .platform = std::move(platform),
                                  .online = true,
                                  .last_input_from_me_at = now,
                                  .last_seen_at = now});
        // `primary` holds one device id. It is filled only while empty, so later registrations
        // never take it over.
        if (!state_.primary) state_.primary = state_.devices.back().id;
        return state_.device_json(state_.devices.back());
    }

    // The device of the path, once the body is found to be a JSON object; a removed
    // one only when `removed_too`.
    std::expected<DeviceRecord*, Refusal> device_of(const OperationCall& call, bool removed_too) {
        BodyFields body(call.request.body);
        // The body's shape is checked before the id, so a malformed body is refused even for an
        // unknown device.
        if (auto refused = body.refusal()) return std::unexpected(*refused);
        const std::string& id = call.ids.at(0);
        DeviceRecord* device = state_.device(id);
        if (!device) return std::unexpected(not_found("no device with id " + backticked(id)));
        // Removed devices stay in the list, so a lookup still finds them; this refusal keeps
        // heartbeat and promote off them.
        if (device->removed && !removed_too) {
            return std::unexpected(conflict("device " + backticked(id) + " has been removed"));
        }
        return device;
    }

    Reply device_heartbeat(const OperationCall& call) {
        auto device = device_of(call, /*removed_too=*/false);
        if (!device) return std::unexpected(device.error());
        (*device)->online = true;
        (*device)->last_seen_at = now_ms();
        return state_.device_json(**device);
    }

    Reply device_promote(const OperationCall& call) {
        auto device = device_of(call, /*removed_too=*/false);
        if (!device) return std::unexpected(device.error());
        // The earlier primary's record is untouched, since the primary is only this one id in the
        // state.
        state_.primary = (*device)->id;
        return state_.device_json(**device);
    }

    // The device stays in the list, marked; removing it again changes nothing.
    Reply device_remove(const OperationCall& call) {
        auto device = device_of(call, /*removed_too=*/true);
        if (!device) return std::unexpected(device.error());
        (*device)->removed = true;
        (*device)->online = false;
        // With the primary removed there is none until a promote, or the next registration takes
        // it.
        if (state_.primary == (*device)->id) state_.primary.reset();
        return state_.device_json(**device);
    }

    AssetsState state_;
};

}  // namespace

// Each call builds a separate domain with its own freshly seeded state.
std::unique_ptr<Domain> make_assets_domain() { return std::make_unique<AssetsDomain>(); }

}  // namespace orvan::local_service
