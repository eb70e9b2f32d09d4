// What the local service keeps about itself: its settings, each with the
// type its value must have and whether it may be changed while the service
// runs, and the client releases it offers for download. The system domain
// (system_domain.cpp) serves it; system_seed.cpp fills it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "local_service/reply.hpp"

namespace orvan::local_service::system {

enum class SettingType { text, boolean, unsigned_32, signed_64, size };

struct Setting {
    std::string key;
    SettingType type = SettingType::text;
    bool settable = false;  // false: fixed when the service starts
    Json value;             // of `type`
};

struct ReleaseRecord {
    std::string version;
    std::string platform;
    std::string url;
    std::uint64_t size_bytes = 0;
    std::string sha256;
    std::string notes;
    std::int64_t at_ms = 0;
    bool current = false;
};

struct SystemState {
    std::vector<Setting> settings;  // in the order of the settings record
    std::vector<ReleaseRecord> releases;
    std::size_t migrations = 0;  // applied to the service's database
};

// A service seeded as of `now_ms`: release times lie before it.
[[nodiscard]] SystemState seeded_state(std::int64_t now_ms);

// The settings record: every setting's value by its key, then `settable`.
[[nodiscard]] Json settings_json(const SystemState& state);
[[nodiscard]] Json to_json(const ReleaseRecord& release);

// The value that `text` gives a setting of `type` ("120" a number, "true" a
// boolean), or what the type takes, for the refusal: "true or false".
[[nodiscard]] std::expected<Json, std::string> setting_value(SettingType type, std::string_view text);

}  // namespace orvan::local_service::system
