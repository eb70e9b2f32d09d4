/*
 * Builds the breaches page: a card registers a breach from two texts, and a table lists the open
 * breaches, which the service returns as raw JSON elements. The list loader and ui::Actions share
 * one reload handle. Each time the loaded list renders, every element is first mapped to a
 * BreachRow, and those rows then go to the table.
 */
#include "pages/pages.hpp"

#include <expected>
#include <string>
#include <vector>

#include "api/client/operations_kernel.hpp"
#include "api/json/json_value.hpp"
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

// The two texts a breach shows; every other key of the element is ignored.
struct BreachRow {
    std::string violated;
    std::string impact;
};

// The elements stay untyped JSON here; breach_rows reads the two keys out of each one.
Task<std::expected<std::vector<api::json::Value>, std::string>> load_breaches(std::string token) {
    co_return co_await api::breach_list(std::move(token));
}

Task<ui::Outcome> register_breach(std::string token, std::string violated, std::string impact) {
    const api::BreachCreateRequest body{.violated = std::move(violated), .impact = std::move(impact)};
    // On success the message is the fixed text, whatever the service answered.
    co_return ui::outcome_of(co_await api::breach_create(std::move(token), body), "已登记越界");
}

// One row per element, in the list's order; reserve sizes the vector once for that count.
std::vector<BreachRow> breach_rows(const std::vector<api::json::Value>& breaches) {
    std::vector<BreachRow> rows;
    rows.reserve(breaches.size());
    for (const api::json::Value& breach : breaches) {
        rows.push_back({ui::key_text(breach, "violated"), ui::key_text(breach, "impact")});
    }
    return rows;
}

ui::Cells render_breach_rows(const BreachRow& row) { return ui::Cells{text(row.violated), text(row.impact)}; }

}  // namespace

Node Breaches::render() const {
    const AuthState auth = use_context<AuthState>();
    auto violated = use_state<std::string>(std::string());
    auto impact = use_state<std::string>(std::string());
    const ui::Messages messages = ui::use_messages();
    auto reload = ui::use_reload();
    auto breaches = ui::use_list_loader(auth.token_text(), reload, &load_breaches);
    const ui::Actions actions(auth, messages, reload);

    // The two field texts are read when the button is clicked, not when the page renders.
    const auto on_breach_register_click = [=] { actions.launch(register_breach, violated.peek(), impact.peek()); };

    return ui::PageFrame(auth, "越界处置",
                         {
                             ui::MessageBoxes(messages),
                             ui::Card("登记越界",
                                      {
                                          ui::BoundField("违反法则", violated),
                                          ui::BoundField("影响", impact),
                                          ui::Button("btn primary", "登记", on_breach_register_click),
                                      }),
                             ui::Card("开放越界", ui::Loaded(breaches, [](const std::vector<api::json::Value>& list) {
                                          // The rows are rebuilt from the JSON every time this
                                          // callback renders the list.
                                          return ui::Table({"违反", "影响"}, breach_rows(list), render_breach_rows);
                                      })),
                         });
}

}  // namespace orvan::pages
