// Records the service returns about the console's assets: model providers,
// the answer of a completion test, and devices. Every field is defaulted, so
// an empty object or array reads as the record of defaults. Each record is
// followed by how it is read (record_fields.hpp); read them with convert_data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "api/records/record_fields.hpp"

namespace orvan::api {

// A model provider entry; every field is defaulted, so only the keys present replace the empty
// strings and false.
struct ModelProviderView {
    std::string id;
    std::string name;
    std::string protocol;
    std::string base_url;
    std::string model;
    bool allow_confidential = false;
    friend bool operator==(const ModelProviderView&, const ModelProviderView&) = default;
};

// The field order here fixes the array positions: id, name, protocol, base_url, model,
// allow_confidential.
template <> struct RecordFields<ModelProviderView> {
    static constexpr std::string_view name = "ModelProviderView";
    static constexpr auto fields = std::tuple{
        defaulted("id", &ModelProviderView::id),
        defaulted("name", &ModelProviderView::name),
        defaulted("protocol", &ModelProviderView::protocol),
        defaulted("base_url", &ModelProviderView::base_url),
        defaulted("model", &ModelProviderView::model),
        defaulted("allow_confidential", &ModelProviderView::allow_confidential),
    };
};

// The answer of a completion test; trust_ceiling is read as f64 through default_as<double>, and
// like every field here it falls back to zero when missing.
struct CompletionView {
    std::string text;
    std::string source;
    bool confidential = false;
    double trust_ceiling = 0.0;
    bool is_evidence = false;
    friend bool operator==(const CompletionView&, const CompletionView&) = default;
};

template <> struct RecordFields<CompletionView> {
    static constexpr std::string_view name = "CompletionView";
    static constexpr auto fields = std::tuple{
        defaulted("text", &CompletionView::text),
        defaulted("source", &CompletionView::source),
        defaulted("confidential", &CompletionView::confidential),
        defaulted("trust_ceiling", &CompletionView::trust_ceiling),
        defaulted("is_evidence", &CompletionView::is_evidence),
    };
};

// One device; with all ten fields defaulted, the array form may stop after any element. For
// example, ["d1","Desk"] sets id and name and leaves the rest empty, false or 0.
struct DeviceView {
    std::string id;
    std::string name;
    std::string platform;
    std::string role;
    std::string role_label;
    bool can_act = false;
    bool online = false;
    std::int64_t last_input_from_me_at = 0;
    std::int64_t last_seen_at = 0;
    bool removed = false;
    friend bool operator==(const DeviceView&, const DeviceView&) = default;
};

template <> struct RecordFields<DeviceView> {
    static constexpr std::string_view name = "DeviceView";
    static constexpr auto fields = std::tuple{
        defaulted("id", &DeviceView::id),
        defaulted("name", &DeviceView::name),
        defaulted("platform", &DeviceView::platform),
        defaulted("role", &DeviceView::role),
        defaulted("role_label", &DeviceView::role_label),
        defaulted("can_act", &DeviceView::can_act),
        defaulted("online", &DeviceView::online),
        defaulted("last_input_from_me_at", &DeviceView::last_input_from_me_at),
        defaulted("last_seen_at", &DeviceView::last_seen_at),
        defaulted("removed", &DeviceView::removed),
    };
};

// The device list together with the primary device's id, if there is one.
struct DevicesView {
    std::optional<std::string> primary;  // none: no primary device
    std::vector<DeviceView> devices;
    friend bool operator==(const DevicesView&, const DevicesView&) = default;
};

// primary is optional_defaulted rather than optional. Besides reading as none when missing or
// null, its array element may also be left out, so [] reads as no primary and no devices. Each
// devices entry is read with DeviceView's fields.
template <> struct RecordFields<DevicesView> {
    static constexpr std::string_view name = "DevicesView";
    static constexpr auto fields = std::tuple{
        optional_defaulted("primary", &DevicesView::primary),
        defaulted("devices", &DevicesView::devices),
    };
};

}  // namespace orvan::api
