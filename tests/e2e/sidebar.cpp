#include "e2e/sidebar.hpp"

#include <algorithm>
#include <cmath>

#include "e2e/console_look.hpp"
#include "e2e/shapes.hpp"
#include "model/route_list.hpp"

namespace orvan::e2e {

namespace {

struct RouteLine {
    const char* first;
    const char* second;
    const char* label;
};

#define ORVAN_E2E_ROUTE_LINE(name, first, second, label) RouteLine{first, second, label},
constexpr RouteLine kRoutes[] = {ORVAN_ROUTES(ORVAN_E2E_ROUTE_LINE)};
#undef ORVAN_E2E_ROUTE_LINE

// The style sheet's boxes: the sidebar's padding of 14 and gap of 2
// between its children, each row's padding, and its line box, the font size
// times the line-height of 1.55, which WebKit rounds down to whole pixels.
constexpr double kSidebarPadding = 14;
constexpr double kGap = 2;
constexpr double kBrandTop = 8, kBrandLine = 24 /* 16 px */, kBrandSmallLine = 17 /* 11 px */, kBrandBottom = 14;
constexpr double kGroupTop = 10, kGroupLine = 17 /* 11 px */, kGroupBottom = 4;
constexpr double kLinkPadding = 7, kLinkLine = 21 /* 14 px */;

// Text sits a little above the middle of its line box; rows seen may stray
// this far from the common offset.
constexpr double kLargestOffset = 6;
constexpr double kLargestStray = 4;

struct Layout {
    std::vector<double> middles;  // of each entry's line box, scrolled to the top
    double height = 0;            // of the whole sidebar's content
};

Layout layout_of(const std::vector<SidebarEntry>& entries) {
    Layout layout;
    double top = kSidebarPadding;
    bool first_box = true;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!first_box) top += kGap;
        first_box = false;
        switch (entries[i].kind) {
            case SidebarEntry::Kind::brand:
                layout.middles.push_back(top + kBrandTop + kBrandLine / 2);
                layout.middles.push_back(top + kBrandTop + kBrandLine + kBrandSmallLine / 2);
                top += kBrandTop + kBrandLine + kBrandSmallLine + kBrandBottom;
                ++i;  // the brand's second line is in the same box
                break;
            case SidebarEntry::Kind::group:
                layout.middles.push_back(top + kGroupTop + kGroupLine / 2);
                top += kGroupTop + kGroupLine + kGroupBottom;
                break;
            case SidebarEntry::Kind::link:
                layout.middles.push_back(top + kLinkPadding + kLinkLine / 2);
                top += kLinkPadding + kLinkLine + kLinkPadding;
                break;
        }
    }
    layout.height = top + kSidebarPadding;
    return layout;
}

// Whether the rows seen are entries first..first+n-1 with the sidebar scrolled by `scroll`.
bool fits(const std::vector<Rows>& seen, const std::vector<double>& middles, std::size_t first, double scroll) {
    if (first + seen.size() > middles.size()) return false;
    std::vector<double> strays;
    for (std::size_t i = 0; i < seen.size(); ++i) strays.push_back(seen[i].centre() - (middles[first + i] - scroll));
    std::vector<double> sorted = strays;
    std::ranges::sort(sorted);
    const double offset = sorted[sorted.size() / 2];
    if (std::abs(offset) > kLargestOffset) return false;
    return std::ranges::all_of(strays, [&](double stray) { return std::abs(stray - offset) <= kLargestStray; });
}

}  // namespace

const std::vector<SidebarEntry>& sidebar_entries() {
    static const std::vector<SidebarEntry> entries = [] {
        std::vector<SidebarEntry> list{{SidebarEntry::Kind::brand, "Orvan · 控制台", ""},
                                       {SidebarEntry::Kind::brand, "Orvan Console", ""}};
        std::string area = "\x01";  // no area yet
        for (const RouteLine& route : kRoutes) {
            if (std::string(route.label).empty()) continue;
            if (route.first != area) {
                area = route.first;
                // Its title is not in the route list; the area names it here.
                list.push_back({SidebarEntry::Kind::group, "group /" + area, ""});
            }
            std::string path = "/" + std::string(route.first);
            if (*route.second != '\0') path += "/" + std::string(route.second);
            list.push_back({SidebarEntry::Kind::link, route.label, path});
        }
        return list;
    }();
    return entries;
}

std::vector<SidebarEntry> sidebar_links() {
    std::vector<SidebarEntry> links;
    for (const auto& entry : sidebar_entries()) {
        if (entry.kind == SidebarEntry::Kind::link) links.push_back(entry);
    }
    return links;
}

std::optional<SidebarRow> SidebarView::row_of(const std::string& path) const {
    const auto& entries = sidebar_entries();
    for (const SidebarRow& row : rows) {
        if (entries[row.entry].kind == SidebarEntry::Kind::link && entries[row.entry].path == path) return row;
    }
    return std::nullopt;
}

std::expected<SidebarView, std::string> read_sidebar(const Image& shot) {
    const PageLook look = look_at(shot);
    if (!look.has_sidebar) return std::unexpected("no sidebar on the screen");
    SidebarView view;
    view.width = look.content.x;
    view.height = look.content.height;

    // The text column, clear of the rounded highlight's edges and the scroll bar.
    std::vector<Rows> seen;
    for (const Rows& rows : ink_rows(shot, {14, 0, view.width - 36, view.height}, brighter_than(0x60))) {
        // A row cut by the sidebar's edge is not where its line box says.
        if (rows.top > 0 && rows.bottom < view.height - 1) seen.push_back(rows);
    }
    if (seen.empty()) return std::unexpected("no text in the sidebar");

    const auto& entries = sidebar_entries();
    const Layout layout = layout_of(entries);
    const double bottom_scroll = std::max(0.0, layout.height - view.height);
    std::optional<std::size_t> first;
    if (fits(seen, layout.middles, 0, 0)) {
        first = 0;
    } else if (seen.size() <= entries.size() &&
               fits(seen, layout.middles, entries.size() - seen.size(), bottom_scroll)) {
        first = entries.size() - seen.size();
        view.at_top = false;
    }
    if (!first) {
        std::string found;
        for (const Rows& rows : seen) found += " " + std::to_string(rows.top) + "-" + std::to_string(rows.bottom);
        return std::unexpected("the sidebar's " + std::to_string(seen.size()) + " text rows (" + found.substr(1) +
                               ") fit neither its top nor its bottom");
    }
    for (std::size_t i = 0; i < seen.size(); ++i) {
        view.rows.push_back({*first + i, static_cast<int>(std::lround(seen[i].centre())), seen[i].top, seen[i].bottom});
    }
    return view;
}

}  // namespace orvan::e2e
