/*
 * Builds the audit page from three cards: one appends an entry, one forgets a subject, and one
 * lists the entries loaded for the signed-in token. The list loader and ui::Actions share one
 * reload handle. Both buttons launch their coroutine through that Actions value, with the field
 * texts read at click time. Each request helper turns the service's answer into a ui::Outcome,
 * which the message boxes at the top show.
 */
#include "pages/pages.hpp"

#include <fmt/format.h>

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

// The first 100 entries, every kind: the query's defaults.
Task<std::expected<std::vector<api::AuditEntry>, std::string>> load_audit_entries(std::string token) {
    const api::AuditQuery query;
    co_return co_await api::audit_list(std::move(token), query);
}

// Handed to use_state as an initializer, so the kind field starts filled with "note", the same
// text its placeholder shows.
std::string init_audit_kind() { return "note"; }

Task<ui::Outcome> append_audit_entry(std::string token, std::string kind, std::string subject) {
    // Kind and subject go out as typed, empty texts included; nothing is checked on this side.
    const api::AuditAppendRequest body{.kind = std::move(kind), .subject = std::move(subject)};
    co_return ui::outcome_of(co_await api::audit_append(std::move(token), body), "已追加");
}

Task<ui::Outcome> forget_subject(std::string token, std::string subject) {
    const api::ForgetRequest body{.subject = std::move(subject)};
    // On success the text counts what the service says it cleared: a result with cleared 3 reads
    // 已遗忘 3 条.
    const auto answer = co_await api::audit_forget(std::move(token), body);
    co_return ui::outcome_of(answer,
                             [](const api::ForgetResult& result) { return fmt::format("已遗忘 {} 条", result.cleared); });
}

// One row per entry, in the order loaded; at_ms goes through ui::format_ms and the blocked flag
// shows as a yes/no text.
Node render_audit_rows(const std::vector<api::AuditEntry>& entries) {
    return ui::Table({"时间", "类型", "主体", "拦截"}, entries, [](const api::AuditEntry& entry) {
        return ui::Cells{text(ui::format_ms(entry.at_ms)), text(entry.kind), text(entry.subject),
                         text(ui::yes_no(entry.blocked))};
    });
}

}  // namespace

Node Audit::render() const {
    const AuthState auth = use_context<AuthState>();
    auto kind = use_state(init_audit_kind);
    auto subject = use_state("");
    auto forget_input = use_state("");
    const ui::Messages messages = ui::use_messages();
    auto reload = ui::use_reload();
    // Keyed by the token text and the reload handle, the same handle the Actions below are given.
    auto entries = ui::use_list_loader(auth.token_text(), reload, &load_audit_entries);
    const ui::Actions actions(auth, messages, reload);

    // Both cards' subject fields carry the same label; the buttons stand
    // straight after the fields, in no row.
    return ui::PageFrame(auth, "追溯 / 审计",
                         {
                             ui::MessageBoxes(messages),
                             ui::Card("追加一条记录",
                                      {
                                          ui::BoundField("类型(kind)", kind, "note"),
                                          ui::BoundField("主体(subject)", subject),
                                          ui::Button("btn primary", "追加",
                                                     [=] {
                                                         // peek() runs inside the click handler, so the
                                                         // request takes what the fields hold at that moment.
                                                         actions.launch(append_audit_entry, kind.peek(),
                                                                        subject.peek());
                                                     }),
                                      }),
                             ui::Card("遗忘（真消失，不可恢复）",
                                      {
                                          ui::BoundField("主体(subject)", forget_input),
                                          ui::Button("btn danger", "遗忘",
                                                     [=] { actions.launch(forget_subject, forget_input.peek()); }),
                                      }),
                             ui::Card("列表", ui::Loaded(entries, render_audit_rows)),
                         });
}

}  // namespace orvan::pages
