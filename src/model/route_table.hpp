// The one declaration of the routes' names and static segments.
#pragma once

#include <array>
#include <string_view>

#include "model/route.hpp"

namespace orvan::route_table {

struct Entry {
    std::string_view name;
    std::string_view first;   // static segment 1, empty for the dashboard
    std::string_view second;  // static segment 2, empty when there is none
};

inline constexpr std::array<Entry, Route::kCount> kEntries{{
    {"Dashboard", "", ""},
    {"Login", "login", ""},
    {"Audit", "kernel", "audit"},
    {"Inflight", "kernel", "inflight"},
    {"Consents", "kernel", "consents"},
    {"Gate", "kernel", "gate"},
    {"Halt", "kernel", "halt"},
    {"Breaches", "kernel", "breaches"},
    {"Backups", "kernel", "backups"},
    {"KernelMetrics", "kernel", "metrics"},
    {"Providers", "assets", "providers"},
    {"Plugins", "assets", "plugins"},
    {"Devices", "assets", "devices"},
    {"Plans", "saas", "plans"},
    {"Subscriptions", "saas", "subscriptions"},
    {"Orders", "saas", "orders"},
    {"Usage", "saas", "usage"},
    {"Tenants", "saas", "tenants"},
    {"SitePages", "site", "pages"},
    {"SitePosts", "site", "posts"},
    {"SiteNav", "site", "nav"},
    {"SiteOverviewPage", "site", "overview"},
    {"Settings", "system", "settings"},
    {"Releases", "system", "releases"},
    {"HealthPage", "system", "health"},
}};

inline const Entry& entry(Route route) { return kEntries[static_cast<std::size_t>(route.index())]; }

}  // namespace orvan::route_table
