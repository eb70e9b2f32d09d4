// The console's 25 routes: one fixed path per page.
//
//   Route r = Route::Audit;
//   r.to_path();                        // "/kernel/audit"
//   Route::parse("/kernel/audit?x=1");  // Route::Audit
//   Route::parse("/kernel");            // RouteNoMatch, with the attempts that failed
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reactive/node.hpp"

namespace orvan {

struct RouteNoMatch;

class Route {
public:
    // In table order: the order the parser tries them and the sidebar lists them.
    enum Value : std::uint8_t {
        Dashboard,
        Login,
        Audit,
        Inflight,
        Consents,
        Gate,
        Halt,
        Breaches,
        Backups,
        KernelMetrics,
        Providers,
        Plugins,
        Devices,
        Plans,
        Subscriptions,
        Orders,
        Usage,
        Tenants,
        SitePages,
        SitePosts,
        SiteNav,
        SiteOverviewPage,
        Settings,
        Releases,
        HealthPage,
    };
    static constexpr int kCount = 25;

    constexpr Route(Value value) : value_(value) {}
    constexpr Value value() const { return value_; }
    constexpr int index() const { return static_cast<int>(value_); }
    friend constexpr bool operator==(Route a, Route b) { return a.value_ == b.value_; }

    // The value's own name, e.g. "KernelMetrics".
    std::string_view name() const;
    std::string to_path() const;
    static std::expected<Route, RouteNoMatch> parse(std::string_view text);
    // What the router's outlet shows at `depth`: the route's page at 0,
    // nothing deeper (the console nests no outlets).
    orvan::reactive::Node render(int depth) const;

    static Route from_index(int index) { return Route(static_cast<Value>(index)); }

private:
    Value value_;
};

// Why one route did not fit a path.
struct RouteMismatch {
    enum class Kind : std::uint8_t { ExtraSegments, StaticSegment };
    Route route;
    Kind kind;
    int segment = 0;   // StaticSegment: which static segment differs (1 or 2)
    std::string text;  // ExtraSegments: the rest, joined by "/"; StaticSegment: the segment found

    std::string to_string() const;
    friend bool operator==(const RouteMismatch&, const RouteMismatch&) = default;
};

// Every attempt that failed, in the order they were tried.
struct RouteNoMatch {
    std::vector<RouteMismatch> attempts;
    std::string to_string() const;
};

}  // namespace orvan
