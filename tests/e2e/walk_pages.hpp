// The pages the walk opens, in the order it opens them, with what each
// page's loader asks the service and what shows once it has loaded. The
// order is the sidebar's, except that the dashboard, which the sign-in
// already opened, comes second to last (a click on the current page's link
// loads nothing), and the health page, which has no sidebar to leave it by,
// last.
#pragma once

#include <string>
#include <string_view>

namespace orvan::e2e {

// Whether the loader sends the issued token.
enum class Sends { token, no_token };

// What proves that the page shows its loaded content.
enum class Shows {
    tiles,        // stat tiles
    table,        // a table inside a card
    table_below,  // a table below the window's bottom: seen after scrolling down
    form,         // no loader: the form's button
};

struct PageVisit {
    std::string_view path;           // the console's route
    std::string_view loader_method;  // empty: the page loads nothing
    std::string_view loader_path;
    Sends sends = Sends::token;
    Shows shows = Shows::table;
};

inline constexpr PageVisit kPageVisits[] = {
    {"/kernel/audit", "GET", "/api/kernel/audit", Sends::token, Shows::table},
    {"/kernel/inflight", "GET", "/api/kernel/inflight", Sends::token, Shows::table},
    {"/kernel/consents", "GET", "/api/kernel/consents", Sends::token, Shows::table},
    {"/kernel/gate", "", "", Sends::token, Shows::form},
    {"/kernel/halt", "", "", Sends::token, Shows::form},
    {"/kernel/breaches", "GET", "/api/kernel/breaches", Sends::token, Shows::table},
    {"/kernel/backups", "GET", "/api/kernel/backups", Sends::token, Shows::table},
    {"/kernel/metrics", "GET", "/api/kernel/metrics", Sends::token, Shows::tiles},
    {"/assets/providers", "GET", "/api/providers", Sends::token, Shows::table_below},
    {"/assets/plugins", "GET", "/api/plugins", Sends::token, Shows::table},
    {"/assets/devices", "GET", "/api/devices", Sends::token, Shows::table},
    {"/saas/plans", "GET", "/api/plans", Sends::token, Shows::table},
    {"/saas/subscriptions", "GET", "/api/subscriptions", Sends::token, Shows::tiles},
    {"/saas/orders", "GET", "/api/orders", Sends::token, Shows::table},
    {"/saas/usage", "GET", "/api/usage", Sends::token, Shows::tiles},
    {"/saas/tenants", "GET", "/api/tenants", Sends::token, Shows::table},
    {"/site/pages", "GET", "/api/site/pages", Sends::token, Shows::table},
    {"/site/posts", "GET", "/api/site/posts", Sends::token, Shows::table},
    {"/site/nav", "GET", "/api/site/nav", Sends::token, Shows::table},
    {"/site/overview", "GET", "/api/site/overview", Sends::no_token, Shows::tiles},
    {"/system/settings", "GET", "/api/settings", Sends::token, Shows::tiles},
    {"/system/releases", "GET", "/api/releases", Sends::no_token, Shows::table},
    {"/", "GET", "/api/kernel/status", Sends::token, Shows::tiles},
    {"/system/health", "GET", "/api/health", Sends::no_token, Shows::tiles},
};

// "kernel-audit" for "/kernel/audit", "dashboard" for "/": for file names.
inline std::string route_name(std::string_view path) {
    if (path == "/") return "dashboard";
    std::string name(path.substr(1));
    for (char& c : name) {
        if (c == '/') c = '-';
    }
    return name;
}

}  // namespace orvan::e2e
