// The system's endpoints (settings, releases, health) and sign-in. Health,
// releases and sign-in never send the token, so they take none.
//
//   LoginRequest body{.email = e, .password = p};
//   auto signed_in = co_await auth_login(std::move(body));
//   auto health    = co_await health_get();
#pragma once

#include <string>
#include <vector>

#include "api/records/account_records.hpp"
#include "api/records/request_bodies.hpp"
#include "api/client/request_core.hpp"
#include "api/records/site_records.hpp"

namespace orvan::api {

// GET /api/settings
[[nodiscard]] ApiTask<SettingsView> settings_get(std::string token);
// POST /api/settings
[[nodiscard]] ApiTask<void> settings_set(std::string token, SettingUpdateRequest body);
// GET /api/releases, never with a token
[[nodiscard]] ApiTask<std::vector<Release>> release_list();
// GET /api/health, never with a token
[[nodiscard]] ApiTask<Health> health_get();
// POST /api/auth/login, never with a token
[[nodiscard]] ApiTask<TokenView> auth_login(LoginRequest body);

}  // namespace orvan::api
