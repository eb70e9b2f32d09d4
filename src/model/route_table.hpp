// The route list (model/route_list.hpp) as data: each route's name, static
// segments and sidebar label, and its areas, the runs of routes that share
// their first segment, which the parser tries together and the sidebar
// shows as its groups. The list's rules are checked here, at compile time.
//
//   route_table::entry(Route::Audit).second;  // "audit"
//   for (const route_table::Area& area : route_table::kAreas) {
//       // routes area.first .. area.end - 1, all under "/" + area.segment
//   }
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "model/route.hpp"
#include "model/route_list.hpp"

namespace orvan::route_table {

struct Entry {
    std::string_view name;
    std::string_view first;          // static segment 1, empty for the dashboard
    std::string_view second;         // static segment 2, empty when there is none
    std::string_view sidebar_label;  // empty: no sidebar link

    constexpr int static_segments() const { return first.empty() ? 0 : second.empty() ? 1 : 2; }
};

#define ORVAN_ROUTE_ENTRY(name, first, second, label) Entry{#name, first, second, label},
inline constexpr std::array<Entry, Route::kCount> kEntries{{ORVAN_ROUTES(ORVAN_ROUTE_ENTRY)}};
#undef ORVAN_ROUTE_ENTRY

constexpr const Entry& entry(Route route) { return kEntries[static_cast<std::size_t>(route.index())]; }

// Routes first .. end - 1 share the first segment `segment`.
struct Area {
    int first;
    int end;
    std::string_view segment;
};

namespace detail {

constexpr std::size_t count_areas() {
    std::size_t count = 0;
    for (std::size_t i = 0; i < kEntries.size(); ++i) {
        if (i == 0 || kEntries[i].first != kEntries[i - 1].first) ++count;
    }
    return count;
}

constexpr bool is_plain_segment(std::string_view segment) {
    for (char c : segment) {
        if (c == '/' || c == '%' || c == '?' || c == '#') return false;
    }
    return true;
}

}  // namespace detail

inline constexpr auto kAreas = [] {
    std::array<Area, detail::count_areas()> areas{};
    std::size_t n = 0;
    for (int i = 0; i < Route::kCount; ++i) {
        if (i == 0 || kEntries[i].first != kEntries[i - 1].first) areas[n++] = {i, i, kEntries[i].first};
        areas[n - 1].end = i + 1;
    }
    return areas;
}();

namespace detail {

// The path "/" is tried first, with nothing to compare: no other route may
// have it, and a second segment needs a first.
constexpr bool only_the_first_route_has_no_segment() {
    for (std::size_t i = 0; i < kEntries.size(); ++i) {
        if (kEntries[i].first.empty() && !kEntries[i].second.empty()) return false;
        if (i > 0 && kEntries[i].static_segments() == 0) return false;
    }
    return true;
}

// The parser tries a one-segment route on its own, not inside a group.
constexpr bool one_segment_routes_stand_alone() {
    for (const Area& area : kAreas) {
        for (int r = area.first; r < area.end; ++r) {
            if (kEntries[r].static_segments() == 1 && area.end - area.first != 1) return false;
        }
    }
    return true;
}

// A first segment split over two runs would make two groups of one area.
constexpr bool areas_are_contiguous() {
    for (std::size_t a = 0; a < kAreas.size(); ++a) {
        for (std::size_t b = a + 1; b < kAreas.size(); ++b) {
            if (kAreas[a].segment == kAreas[b].segment) return false;
        }
    }
    return true;
}

constexpr bool paths_are_unique() {
    for (std::size_t a = 0; a < kEntries.size(); ++a) {
        for (std::size_t b = a + 1; b < kEntries.size(); ++b) {
            if (kEntries[a].first == kEntries[b].first && kEntries[a].second == kEntries[b].second) return false;
        }
    }
    return true;
}

// A path never holds a query, a fragment, a percent sign or an extra slash,
// so parsing it gives back its route.
constexpr bool segments_are_plain() {
    for (const Entry& e : kEntries) {
        if (!is_plain_segment(e.first) || !is_plain_segment(e.second)) return false;
    }
    return true;
}

}  // namespace detail

static_assert(detail::only_the_first_route_has_no_segment(), "only the first route may have the path \"/\"");
static_assert(detail::one_segment_routes_stand_alone(), "a one-segment route shares its first segment with no route");
static_assert(detail::areas_are_contiguous(), "routes sharing a first segment must stand together");
static_assert(detail::paths_are_unique(), "two routes have the same path");
static_assert(detail::segments_are_plain(), "a segment holds '/', '%', '?' or '#'");

}  // namespace orvan::route_table
