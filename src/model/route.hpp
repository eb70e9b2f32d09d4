// The console's routes: one fixed path per page, declared in model/route_list.hpp.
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

#include "model/route_list.hpp"
#include "platform/reactive/node.hpp"

namespace orvan {

struct RouteNoMatch;

class Route {
public:
    // In table order (model/route_list.hpp): the order the parser tries
    // them and the sidebar lists them.
#define ORVAN_ROUTE_VALUE(name, first, second, label) name,
    enum Value : std::uint8_t { ORVAN_ROUTES(ORVAN_ROUTE_VALUE) };
#undef ORVAN_ROUTE_VALUE
#define ORVAN_ROUTE_ONE(name, first, second, label) +1
    static constexpr int kCount = 0 ORVAN_ROUTES(ORVAN_ROUTE_ONE);
#undef ORVAN_ROUTE_ONE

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

    static constexpr Route from_index(int index) { return Route(static_cast<Value>(index)); }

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
