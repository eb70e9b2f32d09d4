/*
 * Builds the in-flight page: one card creates an item from a title and a deadline text and also
 * sweeps timed-out items, and a table lists the loaded items. The list loader and ui::Actions
 * share one reload handle. Each request helper turns its answer into a ui::Outcome for the message
 * boxes. For a create this is the new item's id; for a sweep it is the service's status line.
 */
#include "pages/pages.hpp"

#include <expected>
#include <string>
#include <vector>

#include "api/client/operations_kernel.hpp"
#include "api/records/kernel_records.hpp"
#include "model/auth_state.hpp"
#include "platform/reactive/reactive.hpp"
#include "ui/actions.hpp"
#include "ui/page_frame.hpp"
#include "ui/page_values.hpp"
#include "ui/table.hpp"
#include "ui/widgets.hpp"

namespace orvan::pages {

using namespace orvan::reactive;

namespace {

Task<std::expected<std::vector<api::InflightItem>, std::string>> load_inflight_items(std::string token) {
    co_return co_await api::inflight_list(std::move(token));
}

// A deadline that is not an integer goes out as 0.
Task<ui::Outcome> create_inflight_item(std::string token, std::string title, std::string deadline) {
    // An empty field counts as not an integer too, so it also goes out as 0, matching the
    // placeholder.
    const api::InflightCreateRequest body{.title = std::move(title), .deadline_ms = ui::integer_from_text(deadline)};
    const auto answer = co_await api::inflight_create(std::move(token), body);
    // The answer is the new item's id; for example, id 7 gives 已建在途：7.
    co_return ui::outcome_of(answer, [](const std::string& id) { return "已建在途：" + id; });
}

Task<ui::Outcome> sweep_inflight(std::string token) {
    const auto answer = co_await api::inflight_sweep(std::move(token));
    // The sweep's status line is shown as the service wrote it.
    co_return ui::outcome_of(answer, [](const api::SweepResult& result) { return result.status_line; });
}

Node render_inflight_rows(const std::vector<api::InflightItem>& items) {
    // One row per item; all four cells are texts shown as the service sent them.
    return ui::Table({"ID", "标题", "状态", "下一步"}, items, [](const api::InflightItem& item) {
        return ui::Cells{text(item.id), text(item.title), text(item.state), text(item.next_step)};
    });
}

}  // namespace

Node Inflight::render() const {
    const AuthState auth = use_context<AuthState>();
    auto title = use_state("");
    // Starts empty, which goes out as 0 if the item is created with the field untouched.
    auto deadline = use_state("");
    const ui::Messages messages = ui::use_messages();
    auto reload = ui::use_reload();
    auto items = ui::use_list_loader(auth.token_text(), reload, &load_inflight_items);
    const ui::Actions actions(auth, messages, reload);

    return ui::PageFrame(auth, "在途事务",
                         {
                             ui::MessageBoxes(messages),
                             ui::Card("新建在途",
                                      {
                                          ui::BoundField("标题", title),
                                          ui::BoundField("截止(ms)", deadline, "0"),
                                          el("div", {cls("row")},
                                             {
                                                 ui::Button("btn primary", "新建",
                                                            [=] {
                                                                // Title and deadline are read at click time, not at
                                                                // render.
                                                                actions.launch(create_inflight_item, title.peek(),
                                                                               deadline.peek());
                                                            }),
                                                 ui::Button("btn", "清扫超时", [=] { actions.launch(sweep_inflight); }),
                                             }),
                                      }),
                             ui::Card("列表", ui::Loaded(items, render_inflight_rows)),
                         });
}

}  // namespace orvan::pages
