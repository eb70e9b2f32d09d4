/*
 * Builds the consents page: a card records a consent from a subject, a statement and an expiry
 * text, and a table lists the consents, each with a revoke button. The service returns the
 * consents as raw JSON. Recording parses the expiry on this side first and sends nothing if the
 * parse fails. The list loader and ui::Actions share one reload handle. The same Actions value
 * goes into the table, so each row button launches its revoke through it.
 */
#include "pages/pages.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "api/client/operations_kernel.hpp"
#include "api/json/json_value.hpp"
#include "api/json/json_writer.hpp"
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

using api::json::Value;

// Serves both as the expiry field's label and as the head of the parse error, so the two read the
// same.
constexpr std::string_view kExpiryLabel = "过期(ms,0=永不过期)";

Task<std::expected<std::vector<Value>, std::string>> load_consents(std::string token) {
    co_return co_await api::consent_list(std::move(token));
}

// The empty text means "never expires", as the placeholder says; any other
// text that is not an integer is refused, so that a typing slip cannot grant
// a consent that never expires.
std::expected<std::int64_t, std::string> read_expiry(const std::string& expiry) {
    if (expiry.empty()) return 0;
    if (const auto value = ui::read_integer(expiry)) return *value;
    // For instance, a typed 12x yields the label followed by 不是整数：12x.
    return std::unexpected(std::string(kExpiryLabel) + "不是整数：" + expiry);
}

Task<ui::Outcome> record_consent(std::string token, std::string subject, std::string statement, std::string expiry) {
    const auto expires_at = read_expiry(expiry);
    // A refused expiry ends the task here, with that error as its Outcome and no request sent.
    if (!expires_at) co_return std::unexpected(expires_at.error());
    const api::ConsentCreateRequest body{
        .subject = std::move(subject), .expires_at = *expires_at, .utterance = std::move(statement), .formal = true};
    co_return ui::outcome_of(co_await api::consent_create(std::move(token), body), "已记录授权");
}

Task<ui::Outcome> revoke_consent(std::string token, std::string key) {
    // key is passed by copy rather than moved, since the success text below still names it.
    const auto answer = co_await api::consent_revoke(std::move(token), key);
    co_return ui::outcome_of(answer, [&] { return "已撤销 " + key; });
}

// The whole element as compact JSON, object members in key order at every depth.
std::string record_text(const Value& element) {
    std::string out;
    api::write_json_value(out, element);
    return out;
}

Node render_consent_rows(const std::vector<Value>& consents, const ui::Actions& actions) {
    // The column headed "表述" shows the whole record, not its utterance alone.
    return ui::Table({"主体", "表述", "操作"}, consents, [&](const Value& consent) {
        // The revoke button takes the record's id key as the key to revoke.
        return ui::Cells{text(ui::key_text(consent, "subject")), text(record_text(consent)),
                         ui::RowButton("btn danger", "撤销", actions, revoke_consent, ui::key_text(consent, "id"))};
    });
}

}  // namespace

Node Consents::render() const {
    const AuthState auth = use_context<AuthState>();
    auto subject = use_state("");
    auto statement = use_state("");
    // Starts empty, which read_expiry takes as 0, matching the field's placeholder.
    auto expiry = use_state("");
    const ui::Messages messages = ui::use_messages();
    auto reload = ui::use_reload();
    auto consents = ui::use_list_loader(auth.token_text(), reload, &load_consents);
    const ui::Actions actions(auth, messages, reload);

    return ui::PageFrame(
        auth, "授权",
        {
            ui::MessageBoxes(messages),
            ui::Card("新增授权记录",
                     {
                         ui::BoundField("主体", subject),
                         ui::BoundField("表述", statement),
                         ui::BoundField(kExpiryLabel, expiry, "0"),
                         ui::Button("btn primary", "记录",
                                    [=] {
                                        actions.launch(record_consent, subject.peek(), statement.peek(), expiry.peek());
                                    }),
                     }),
            ui::Card("列表", ui::Loaded(consents, [=](const std::vector<Value>& list) {
                         return render_consent_rows(list, actions);
                     })),
        });
}

}  // namespace orvan::pages
