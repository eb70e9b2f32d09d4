/*
 * Finds providers, plugins and devices by id, and turns their records into the JSON answers the
 * console reads. The lookups return pointers into the state's vectors, so callers can edit records
 * in place. A device's role comes from comparing its id with the state's primary id. The provider
 * view leaves out the API key, the endpoint and the timeout.
 */
#include "local_service/assets_state.hpp"

#include <algorithm>

namespace orvan::local_service::assets {

namespace {

template <class Record>
Record* find_by_id(std::vector<Record>& records, const std::string& id) {
    // Linear search on the record's id member, where the first match wins. The pointer stays valid
    // only until its vector reallocates.
    const auto found = std::ranges::find(records, id, &Record::id);
    return found == records.end() ? nullptr : &*found;
}

}  // namespace

ProviderRecord* AssetsState::provider(const std::string& id) { return find_by_id(providers, id); }
PluginRecord* AssetsState::plugin(const std::string& id) { return find_by_id(plugins, id); }
DeviceRecord* AssetsState::device(const std::string& id) { return find_by_id(devices, id); }

Json AssetsState::device_json(const DeviceRecord& device) const {
    // Removal outranks the primary id: a removed device still named as primary reads as removed
    // and cannot act.
    const bool is_primary = !device.removed && primary == device.id;
    const char* role = device.removed ? "removed" : is_primary ? "primary" : "secondary";
    const char* label = device.removed ? "已移除" : is_primary ? "主设备" : "从设备";
    return Json{{"id", device.id},
                {"name", device.name},
                {"platform", device.platform},
                {"role", role},
                {"role_label", label},
                // Only the primary acts; the others follow it.
                {"can_act", is_primary},
                {"online", device.online},
                {"last_input_from_me_at", device.last_input_from_me_at},
                {"last_seen_at", device.last_seen_at},
                {"removed", device.removed}};
}

Json AssetsState::devices_json() const {
    Json list = Json::array();
    for (const auto& device : devices) list.push_back(device_json(device));
    // An unset primary becomes a JSON null.
    return Json{{"primary", primary ? Json(*primary) : Json()}, {"devices", std::move(list)}};
}

Json to_json(const ProviderRecord& provider) {
    return Json{{"id", provider.id},
                {"name", provider.name},
                {"protocol", provider.protocol},
                {"base_url", provider.base_url},
                {"model", provider.model},
                {"allow_confidential", provider.allow_confidential}};
}

Json to_json(const PluginRecord& plugin) {
    return Json{{"id", plugin.id},
                {"name", plugin.name},
                {"version", plugin.version},
                {"enabled", plugin.enabled},
                {"loaded", plugin.loaded},
                {"capabilities", plugin.capabilities}};
}

}  // namespace orvan::local_service::assets
