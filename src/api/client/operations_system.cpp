/*
 * Maps settings, releases, health and sign-in to one request each; the settings calls carry the
 * caller's token, while the other three pass an empty one.
 */
#include "api/client/operations_system.hpp"

#include "api/records/site_record_fields.hpp"

namespace orvan::api {

ApiTask<SettingsView> settings_get(std::string token) {
    return get<SettingsView>("/api/settings", std::move(token));
}

ApiTask<void> settings_set(std::string token, SettingUpdateRequest body) {
    return post_discard("/api/settings", std::move(token), std::move(body));
}

ApiTask<std::vector<Release>> release_list() { return get<std::vector<Release>>("/api/releases", ""); }

ApiTask<Health> health_get() { return get<Health>("/api/health", ""); }

ApiTask<TokenView> auth_login(LoginRequest body) {
    // The credentials travel only in the body, with an empty token.
    return post<TokenView>("/api/auth/login", "", std::move(body));
}

}  // namespace orvan::api
