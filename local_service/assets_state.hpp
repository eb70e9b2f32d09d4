// What the local service holds about the console's assets: the model
// providers (each with its API key, held here and nowhere else), the plugins
// with their granted capabilities, and the devices with the one primary
// among them. The assets domain (assets_domain.cpp) serves it; assets_seed.cpp
// fills it with a believable set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "local_service/domain_kit.hpp"
#include "local_service/reply.hpp"

namespace orvan::local_service::assets {

struct ProviderRecord {
    std::string id;
    std::string name;
    std::string protocol;
    std::string base_url;
    std::string model;
    // Kept for calls to the provider only: no answer and no log line carries it.
    std::string api_key;
    std::string endpoint;
    std::uint64_t timeout_ms = 30'000;
    bool allow_confidential = false;
};

struct PluginRecord {
    std::string id;
    std::string name;
    std::string version;
    std::vector<std::string> capabilities;  // granted, in the order they were granted
    bool enabled = false;
    bool loaded = true;  // an unloaded plugin is disabled until it is enabled again
};

struct DeviceRecord {
    std::string id;
    std::string name;
    std::string platform;
    bool online = false;
    std::int64_t last_input_from_me_at = 0;
    std::int64_t last_seen_at = 0;
    bool removed = false;
};

struct AssetsState {
    std::vector<ProviderRecord> providers;  // in the order they were added
    std::vector<PluginRecord> plugins;
    std::vector<DeviceRecord> devices;      // removed ones stay, marked
    std::optional<std::string> primary;     // id of the primary device; none after it was removed
    IdSequence ids;

    [[nodiscard]] ProviderRecord* provider(const std::string& id);
    [[nodiscard]] PluginRecord* plugin(const std::string& id);
    [[nodiscard]] DeviceRecord* device(const std::string& id);

    // The DeviceView of one device: its role follows from the primary.
    [[nodiscard]] Json device_json(const DeviceRecord& device) const;
    // The DevicesView: the primary's id (or null) and every device in order.
    [[nodiscard]] Json devices_json() const;
};

// The assets as of `now_ms`: past times are relative to it.
[[nodiscard]] AssetsState seeded_assets(std::int64_t now_ms);

// The ModelProviderView: every member but the API key.
[[nodiscard]] Json to_json(const ProviderRecord& provider);
// A plugin as the plugins page reads it: "id" and "name", with its state beside.
[[nodiscard]] Json to_json(const PluginRecord& plugin);

}  // namespace orvan::local_service::assets
