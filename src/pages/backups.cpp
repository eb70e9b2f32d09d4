/*
 * Builds the backups page: a button that creates a backup, a card that verifies one by its typed
 * id, and a table of the loaded list. Creating goes through an Actions value that holds the same
 * reload handle as the list loader. Verifying goes through a copy of it made by without_reload.
 * Each request helper maps the service's answer to a ui::Outcome, whose text the message boxes
 * show.
 */
#include "pages/pages.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "api/client/operations_kernel.hpp"
#include "api/records/kernel_records.hpp"
#include "api/records/request_bodies.hpp"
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

Task<std::expected<std::vector<api::BackupRecord>, std::string>> load_backups(std::string token) {
    co_return co_await api::backup_list(std::move(token));
}

Task<ui::Outcome> create_backup(std::string token) {
    // The success text names the new backup's id as the service returned it.
    co_return ui::outcome_of(co_await api::backup_create(std::move(token)),
                             [](const api::BackupRecord& made) { return "已备份 " + made.id; });
}

// Both verdicts are successes: only a failed request is an error. The id is
// the one the service answered with, not the one typed.
Task<ui::Outcome> verify_backup(std::string token, std::string id) {
    // The typed id is sent as it stands, an empty one included.
    const api::BackupVerifyRequest body{.id = std::move(id)};
    co_return ui::outcome_of(co_await api::backup_verify(std::move(token), body), [](const api::BackupRecord& checked) {
        return fmt::format("验证 {}：{}", checked.id, checked.verified ? "通过" : "失败");
    });
}

Node render_backup_rows(const std::vector<api::BackupRecord>& backups) {
    // One row per backup; the byte count prints in plain decimal through fmt, and created_at goes
    // through ui::format_ms.
    return ui::Table({"ID", "字节", "已验证", "时间"}, backups, [](const api::BackupRecord& backup) {
        return ui::Cells{
            text(backup.id),
            text(fmt::format("{}", backup.bytes)),
            text(ui::yes_no(backup.verified)),
            text(ui::format_ms(backup.created_at)),
        };
    });
}

}  // namespace

Node Backups::render() const {
    const AuthState auth = use_context<AuthState>();
    auto backup_id = use_state<std::string>(std::string());
    const ui::Messages messages = ui::use_messages();
    auto reload = ui::use_reload();
    // Keyed by the token text and the reload handle shared with actions.
    auto backups = ui::use_list_loader(auth.token_text(), reload, &load_backups);
    const ui::Actions actions(auth, messages, reload);
    // A verification leaves the list as it was loaded.
    const ui::Actions verifying = actions.without_reload();

    // The create button stands in its own row outside any card, above the verify card.
    return ui::PageFrame(auth, "备份 / 验证",
                         {
                             ui::MessageBoxes(messages),
                             el("div", {cls("row")},
                                {ui::Button("btn primary", "立即备份", [=] { actions.launch(create_backup); })}),
                             ui::Card("按 ID 验证",
                                      {
                                          ui::BoundField("备份 ID", backup_id),
                                          ui::Button("btn", "验证",
                                                     [=] { verifying.launch(verify_backup, backup_id.peek()); }),
                                      }),
                             ui::Card("列表", ui::Loaded(backups, render_backup_rows)),
                         });
}

}  // namespace orvan::pages
