// A table of records: a header row of texts, then one row per record in
// the order given, one cell per column. No element of the table carries an
// attribute; only the controls inside its cells do. An empty list shows the
// header row over an empty body.
//
//   ui::Table({"ID", "状态", "操作"}, orders, [=](const api::Order& order) {
//       return ui::Cells{text(order.id), text(order.status), ui::RowButton("btn", "支付", actions, pay_order, order.id)};
//   })
#pragma once

#include <initializer_list>
#include <string_view>
#include <vector>

#include "platform/reactive/elements.hpp"
#include "platform/reactive/node.hpp"

namespace orvan::ui {

// One row's cell contents, in the header's order.
using Cells = std::vector<reactive::Node>;

reactive::Node TableOf(std::initializer_list<std::string_view> headers, std::vector<reactive::Node> rows);
// One `tr` of `td`s.
reactive::Node TableRow(const Cells& cells);

template <class Records, class RowCells>
reactive::Node Table(std::initializer_list<std::string_view> headers, const Records& records, RowCells row_cells) {
    std::vector<reactive::Node> rows;
    rows.reserve(std::size(records));
    for (const auto& record : records) rows.push_back(TableRow(row_cells(record)));
    return TableOf(headers, std::move(rows));
}

}  // namespace orvan::ui
