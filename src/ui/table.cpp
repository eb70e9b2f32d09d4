/*
 * Builds the table's markup. TableRow wraps each cell node in a td inside one tr, and TableOf puts
 * the header texts as th cells in a single thead row above a tbody of the given rows.
 */
#include "ui/table.hpp"

namespace orvan::ui {

using namespace orvan::reactive;

Node TableRow(const Cells& cells) {
    std::vector<Node> tds;
    tds.reserve(cells.size());
    for (const Node& cell : cells) tds.push_back(el("td", {}, {cell}));
    return el("tr", {}, tds);
}

Node TableOf(std::initializer_list<std::string_view> headers, std::vector<Node> rows) {
    std::vector<Node> ths;
    ths.reserve(headers.size());
    for (std::string_view header : headers) ths.push_back(el("th", {}, {text(header)}));
    return el("table", {}, {el("thead", {}, {el("tr", {}, ths)}), el("tbody", {}, rows)});
}

}  // namespace orvan::ui
