// The system domain of the local service: its settings, the console releases
// it offers, and its health, on the state of system_state.hpp. The releases
// and the health answer without a token, as a download page or a monitor
// asks for them.
//
// A setting is changed by its key and its value as text: the key must be one
// of `settable`, and the text must read as the setting's type ("120" for a
// number, "true" or "false" for a flag). The health reports the service's own
// time up and the kernel's backups, read through the kernel's operations.
#include <algorithm>
#include <chrono>
#include <memory>

#include "local_service/body_fields.hpp"
#include "local_service/domain.hpp"
#include "local_service/domain_kit.hpp"
#include "local_service/peer_data.hpp"
#include "local_service/system_state.hpp"

namespace orvan::local_service {

namespace {

using namespace system;

class SystemDomain final : public Domain {
public:
    SystemDomain() : state_(seeded_state(now_ms())), started_(std::chrono::steady_clock::now()) {}

    void add_operations(Router& router) override {
        router_ = &router;
        add(router, "settings_get", "GET", "/api/settings", &SystemDomain::settings_get, Access::token);
        add(router, "settings_set", "POST", "/api/settings", &SystemDomain::settings_set, Access::token);
        add(router, "release_list", "GET", "/api/releases", &SystemDomain::release_list, Access::open);
        add(router, "health_get", "GET", "/api/health", &SystemDomain::health, Access::open);
    }

private:
    std::string settable_keys() const {
        std::string keys;
        for (const auto& setting : state_.settings) {
            if (!setting.settable) continue;
            if (!keys.empty()) keys += ", ";
            keys += setting.key;
        }
        return keys;
    }

    Reply settings_get(const OperationCall&) { return settings_json(state_); }

    Reply settings_set(const OperationCall& call) {
        BodyFields body(call.request.body);
        const std::string key = body.filled_text("key");
        const std::string text = body.text("value");
        if (auto refused = body.refusal()) return std::unexpected(*refused);
        const auto setting = std::ranges::find(state_.settings, key, &Setting::key);
        if (setting == state_.settings.end()) {
            return std::unexpected(
                bad_request("no setting is named " + backticked(key) + "; settable: " + settable_keys()));
        }
        if (!setting->settable) {
            return std::unexpected(bad_request(backticked(key) + " is not settable: it is fixed when the service "
                                               "starts; settable: " + settable_keys()));
        }
        auto value = setting_value(setting->type, text);
        if (!value) {
            return std::unexpected(bad_request(backticked(key) + " takes " + value.error() + ", not " +
                                               backticked(text)));
        }
        setting->value = std::move(*value);
        return Json{{"key", key}, {"value", setting->value}};
    }

    Reply release_list(const OperationCall&) {
        Json list = Json::array();
        for (const auto& release : state_.releases) list.push_back(to_json(release));
        return list;
    }

    // The backups as the kernel counts them: (total, verified), and whether its newest is verified.
    Reply health(const OperationCall&) {
        Json backups = Json::array({0, 0});
        bool last_backup_verified = false;
        if (const auto status = peer_data(*router_, "/api/kernel/status");
            status && status->is_object() && status->contains("backups")) {
            backups = status->at("backups");
        }
        if (const auto list = peer_data(*router_, "/api/kernel/backups");
            list && list->is_array() && !list->empty() && list->front().is_object()) {
            last_backup_verified = list->front().value("verified", false);  // newest first
        }
        const auto uptime = std::chrono::steady_clock::now() - started_;
        return Json{{"ok", true},
                    {"db", true},
                    {"migrations", state_.migrations},
                    {"uptime_ms", std::chrono::duration_cast<std::chrono::milliseconds>(uptime).count()},
                    {"backups", std::move(backups)},
                    {"last_backup_verified", last_backup_verified}};
    }

    SystemState state_;
    std::chrono::steady_clock::time_point started_;
    const Router* router_ = nullptr;
};

}  // namespace

std::unique_ptr<Domain> make_system_domain() { return std::make_unique<SystemDomain>(); }

}  // namespace orvan::local_service
