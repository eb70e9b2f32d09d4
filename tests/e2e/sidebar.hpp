// The sidebar on a screenshot: its text rows found by their ink and mapped
// to what the route list puts there (the brand's two lines, then each
// group's title and links). The style sheet gives every row a fixed line
// box, so the rows' places follow from the sequence alone; the sidebar
// scrolls, and a mapping is only taken when the rows seen sit where they
// belong with the sidebar scrolled to its top or to its bottom.
//
//   auto view = read_sidebar(shot);
//   if (view) if (auto row = view->row_of("/kernel/audit")) click(60, row->y);
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "e2e/screen.hpp"

namespace orvan::e2e {

struct SidebarEntry {
    enum class Kind { brand, group, link };
    Kind kind = Kind::link;
    std::string label;
    std::string path;  // a link's route, "/kernel/audit"
};

// The sidebar's text rows from top to bottom, the brand's two lines included.
[[nodiscard]] const std::vector<SidebarEntry>& sidebar_entries();
// The links alone, in sidebar order.
[[nodiscard]] std::vector<SidebarEntry> sidebar_links();

struct SidebarRow {
    std::size_t entry = 0;  // into sidebar_entries()
    int y = 0;              // the middle of its text
    int top = 0;
    int bottom = 0;
};

struct SidebarView {
    bool at_top = true;  // else scrolled to its bottom
    std::vector<SidebarRow> rows;
    int width = 0;  // up to its right border
    int height = 0;

    [[nodiscard]] std::optional<SidebarRow> row_of(const std::string& path) const;
};

// The rows on `shot`; an error text when the sidebar is missing or its rows
// fit neither end of the sequence.
[[nodiscard]] std::expected<SidebarView, std::string> read_sidebar(const Image& shot);

}  // namespace orvan::e2e
