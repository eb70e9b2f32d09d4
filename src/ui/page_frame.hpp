// The frame every data page is built on: its message cells and reload
// counter, its loader and the loader's display, its title and boxes inside
// Layout. Actions and buttons are in ui/actions.hpp, tables in ui/table.hpp,
// the value forms in ui/page_values.hpp.
//
// A list page with one form card and a table with a row button:
//
//   Task<std::expected<std::vector<api::AuditEntry>, std::string>> load_entries(std::string token) {
//       const api::AuditQuery query;  // no braced temporaries inside co_await (g++ 12)
//       co_return co_await api::audit_list(std::move(token), query);
//   }
//   Task<ui::Outcome> append_entry(std::string token, std::string kind) {
//       const api::AuditAppendRequest body{.kind = std::move(kind), .subject = "x"};
//       co_return ui::outcome_of(co_await api::audit_append(std::move(token), body), "已追加");
//   }
//   Task<ui::Outcome> delete_entry(std::string token, std::string id) { ... }
//
//   Node Entries::render() const {
//       const AuthState auth = use_context<AuthState>();
//       auto kind = use_state("note");
//       const ui::Messages messages = ui::use_messages();
//       auto reload = ui::use_reload();
//       auto list = ui::use_list_loader(auth.token_text(), reload, &load_entries);
//       const ui::Actions actions(auth, messages, reload);
//
//       return ui::PageFrame(auth, "条目", {
//           ui::MessageBoxes(messages),
//           ui::Card("新增", {
//               ui::BoundField("类型", kind),
//               ui::Button("btn primary", "追加", [=] { actions.launch(append_entry, kind.peek()); }),
//           }),
//           ui::Card("列表", {ui::Loaded(list, [=](const std::vector<api::AuditEntry>& entries) {
//               return ui::Table({"ID", "操作"}, entries, [=](const api::AuditEntry& entry) {
//                   return ui::Cells{text(entry.id), ui::RowButton("btn sm", "删除", actions, delete_entry, entry.id)};
//               });
//           })}),
//       });
//   }
//
// Hooks (use_state, use_messages, use_reload, the loaders) run at the top of
// render, every time, in the same order; never inside a view passed to
// Loaded or a row function passed to Table.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "model/auth_state.hpp"
#include "platform/reactive/reactive.hpp"
#include "ui/layout.hpp"
#include "ui/widgets.hpp"

namespace orvan::ui {

// A page's error and success texts, both "" when the page opens.
struct Messages {
    reactive::Signal<std::string> error;
    reactive::Signal<std::string> ok;
};
Messages use_messages();

// A list page's reload counter, 0 when the page opens. Every store into it
// loads the list again, a store of the value it holds included.
reactive::Signal<std::int32_t> use_reload();

// The counter's next value: plus one, wrapping at 32 bits.
constexpr std::int32_t next_reload(std::int32_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + 1u);
}

// The page's loader: `load(token)` once, when the page opens; neither a new
// render nor a new token loads again. `token` is the text of this render
// (AuthState::token_text(), or "" on the pages that send none).
template <class Load>
auto use_loader(std::string token, Load load) {
    return reactive::use_resource([token = std::move(token), load] { return load(token); });
}

// A list page's loader: as use_loader, and again on every store into
// `reload`, abandoning a load still waiting.
template <class Load>
auto use_list_loader(std::string token, reactive::Signal<std::int32_t> reload, Load load) {
    return reactive::use_resource([token = std::move(token), reload, load] {
        reload.get();  // read while the load starts: the resource follows the counter
        return load(token);
    });
}

// The loader's display: "加载中…" until the first result after the page
// opened, then the last result: the failure in an ErrorBox, or `view(value)`.
// A load running again leaves the last result on screen.
template <class Result, class View>
reactive::Node Loaded(const reactive::Resource<Result>& resource, View view) {
    if (resource.pending()) return Loading();
    if (const auto* failure = resource.failure()) return ErrorBox(*failure);
    return view(*resource.data());
}

// The page's boxes: ErrorBox with `error`, then OkBox with `ok`.
reactive::Node MessageBoxes(const Messages& messages);

// An h1 of class "h2" with the title, then the children, handed to Layout
// (which shows the sign-in notice instead while signed out).
reactive::Node PageFrame(const AuthState& auth, std::string_view title, std::initializer_list<reactive::Node> children);

// An input handler that stores each input event's text into `cell`, as typed.
inline auto store_into(reactive::Signal<std::string> cell) {
    return [cell = std::move(cell)](const reactive::Event& event) { cell.set(event.value()); };
}

// A check box's input handler for a flag cell: the box reports "false" when
// just cleared, and any other text sets the flag.
inline auto store_check_into(reactive::Signal<bool> cell) {
    return [cell = std::move(cell)](const reactive::Event& event) { cell.set(event.value() != "false"); };
}

// A Field bound to a text cell: it shows the cell and stores every input
// event's text into it.
reactive::Node BoundField(std::string_view label, const reactive::Signal<std::string>& cell,
                          std::optional<std::string> placeholder = std::nullopt);

}  // namespace orvan::ui
