// The sidebar's navigation, derived from the route list: one group per area
// (routes sharing their first segment) that has labelled routes, holding
// their links in table order. The sign-in page has no label, so no link.
//
//   for (const NavGroup& group : kNavigation) {
//       group.title;                                  // "内核"
//       for (const NavLink& link : group.links) ...;  // {"追溯 / 审计", Route::Audit}, ...
//   }
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <utility>

#include "model/route.hpp"
#include "model/route_table.hpp"

namespace orvan::ui {

struct NavLink {
    std::string_view label;
    Route route;
};

struct NavGroup {
    std::string_view title;
    std::span<const NavLink> links;
};

namespace navigation_detail {

struct AreaTitle {
    std::string_view segment;  // the area's first segment
    std::string_view title;
};

// The sidebar's group titles, by area.
inline constexpr AreaTitle kAreaTitles[] = {
    {"", "概览"},
    {"kernel", "内核"},
    {"assets", "资产"},
    {"saas", "商业 SaaS"},
    {"site", "官网 CMS"},
    {"system", "系统"},
};

constexpr std::string_view title_of(std::string_view segment) {
    for (const AreaTitle& area : kAreaTitles) {
        if (area.segment == segment) return area.title;
    }
    return {};
}

constexpr bool in_sidebar(const route_table::Entry& entry) { return !entry.sidebar_label.empty(); }

constexpr std::size_t count_links(const route_table::Area& area) {
    std::size_t count = 0;
    for (int r = area.first; r < area.end; ++r) count += in_sidebar(route_table::kEntries[r]) ? 1 : 0;
    return count;
}

constexpr std::size_t count_links() {
    std::size_t count = 0;
    for (const auto& area : route_table::kAreas) count += count_links(area);
    return count;
}

constexpr std::size_t count_groups() {
    std::size_t count = 0;
    for (const auto& area : route_table::kAreas) count += count_links(area) > 0 ? 1 : 0;
    return count;
}

// The labelled routes, in table order.
inline constexpr auto kLinkRoutes = [] {
    std::array<int, count_links()> routes{};
    std::size_t n = 0;
    for (int r = 0; r < Route::kCount; ++r) {
        if (in_sidebar(route_table::kEntries[r])) routes[n++] = r;
    }
    return routes;
}();

template <std::size_t... I>
constexpr std::array<NavLink, sizeof...(I)> make_links(std::index_sequence<I...>) {
    return {{NavLink{route_table::kEntries[kLinkRoutes[I]].sidebar_label, Route::from_index(kLinkRoutes[I])}...}};
}

inline constexpr auto kLinks = make_links(std::make_index_sequence<kLinkRoutes.size()>{});

constexpr bool every_sidebar_area_has_a_title() {
    for (const auto& area : route_table::kAreas) {
        if (count_links(area) > 0 && title_of(area.segment).empty()) return false;
    }
    return true;
}

// A title for an area that is gone or was renamed is a leftover.
constexpr bool every_title_names_a_sidebar_area() {
    for (const AreaTitle& title : kAreaTitles) {
        bool found = false;
        for (const auto& area : route_table::kAreas) {
            if (area.segment == title.segment && count_links(area) > 0) found = true;
        }
        if (!found) return false;
    }
    return true;
}

static_assert(every_sidebar_area_has_a_title(), "an area with sidebar links has no group title");
static_assert(every_title_names_a_sidebar_area(), "a group title names no area with sidebar links");

}  // namespace navigation_detail

inline constexpr auto kNavigation = [] {
    using namespace navigation_detail;
    std::array<NavGroup, count_groups()> groups{};
    std::size_t n = 0;
    std::size_t offset = 0;
    for (const auto& area : route_table::kAreas) {
        const std::size_t links = count_links(area);
        if (links == 0) continue;
        groups[n++] = {title_of(area.segment), std::span<const NavLink>(kLinks.data() + offset, links)};
        offset += links;
    }
    return groups;
}();

}  // namespace orvan::ui
