/*
 * Connects third-party model providers. A form adds one, a test card sends a prompt to a chosen
 * provider and shows the answer, and a table lists the providers with a delete button on each row.
 * All three tasks run through Actions, which supplies the token and reports outcomes into the
 * page's messages. Adding and deleting share the reload handle that the list loader watches. The
 * test uses a derived Actions that writes its answer into completion_answer and has no reload.
 */
#include "pages/pages.hpp"

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "api/client/operations_assets.hpp"
#include "api/records/asset_records.hpp"
#include "api/records/request_bodies.hpp"
#include "model/auth_state.hpp"
#include "platform/reactive/reactive.hpp"
#include "ui/actions.hpp"
#include "ui/page_frame.hpp"
#include "ui/table.hpp"
#include "ui/widgets.hpp"

namespace orvan::pages {

using namespace orvan::reactive;

namespace {

// Returns the service's list or its error text unchanged.
Task<std::expected<std::vector<api::ModelProviderView>, std::string>> load_providers(std::string token) {
    co_return co_await api::provider_list(std::move(token));
}

// The key goes only into the request body: an empty one is left out, any
// other text (blanks too) is sent as typed.
Task<ui::Outcome> add_provider(std::string token, std::string name, std::string protocol, std::string base_url,
                               std::string model, std::string api_key) {
    // New providers are always created with confidential use off and not acknowledged; the form
    // has no field for either.
    const api::ProviderCreateRequest body{
        .name = std::move(name),
        .protocol = std::move(protocol),
        .base_url = std::move(base_url),
        .model = std::move(model),
        .api_key = api_key.empty() ? std::nullopt : std::optional<std::string>(std::move(api_key)),
        .allow_confidential = false,
        .acknowledge_confidential = false,
    };
    // The success text names the ID the service returned, not the name that was typed.
    co_return ui::outcome_of(co_await api::provider_create(std::move(token), body),
                             [](const api::ModelProviderView& added) { return "已接入 " + added.id; });
}

Task<ui::Outcome> test_completion(std::string token, std::string provider_id, std::string prompt) {
    // The reply is capped at 512 tokens. The provider ID and the prompt are sent as typed.
    const api::CompletionRequest body{
        .provider_id = std::move(provider_id), .prompt = std::move(prompt), .max_tokens = 512};
    const auto answer = co_await api::model_completion(std::move(token), body);
    // The answer text starts with its source in brackets, so source x and text hi give "[x] hi".
    co_return ui::outcome_of(answer,
                             [](const api::CompletionView& view) { return "[" + view.source + "] " + view.text; });
}

Task<ui::Outcome> delete_provider(std::string token, std::string id) {
    // id is copied into the call because the success text still names it.
    const auto answer = co_await api::provider_delete(std::move(token), id);
    // The deletion answer is handled with a lambda that takes no argument, and the text names the
    // ID that was requested.
    co_return ui::outcome_of(answer, [&] { return "已删除 " + id; });
}

Node render_provider_rows(const std::vector<api::ModelProviderView>& providers, const ui::Actions& actions) {
    // The row shows the name, protocol and model, plus whether confidential use is allowed; the
    // key is never shown.
    const auto row = [&](const api::ModelProviderView& provider) {
        return ui::Cells{
            text(provider.name),
            text(provider.protocol),
            text(provider.model),
            text(provider.allow_confidential ? "允许" : "否"),
            ui::RowButton("btn danger", "删除", actions, delete_provider, provider.id),
        };
    };
    // Five headers match the five cells each row returns.
    return ui::Table({"名称", "协议", "模型", "涉密", "操作"}, providers, row);
}

}  // namespace

Node Providers::render() const {
    const AuthState auth = use_context<AuthState>();
    auto name = use_state("");
    // Protocol starts as openai, the same text the field shows as its placeholder.
    auto protocol = use_state("openai");
    auto base_url = use_state("");
    auto model = use_state("");
    auto api_key = use_state("");
    auto provider_id = use_state("");
    auto prompt = use_state("");
    // Holds the last test answer, shown in the paragraph under the test form.
    auto completion_answer = use_state("");
    const ui::Messages messages = ui::use_messages();
    auto reload = ui::use_reload();
    auto providers = ui::use_list_loader(auth.token_text(), reload, &load_providers);
    const ui::Actions actions(auth, messages, reload);
    // The test's answer has its own paragraph; `ok` and the list stay as they were.
    const ui::Actions testing = actions.answering_in(completion_answer).without_reload();

    return ui::PageFrame(
        auth, "第三方模型接入",
        {
            ui::MessageBoxes(messages),
            ui::Card("接入新模型",
                     {
                         ui::BoundField("名称", name),
                         ui::BoundField("协议", protocol, "openai"),
                         ui::BoundField("Base URL", base_url),
                         ui::BoundField("模型", model),
                         ui::PasswordField("API Key", api_key.get(), ui::store_into(api_key)),
                         ui::Button("btn primary", "接入",
                                    [=] {
                                        // All five fields are read at the click. This handler does
                                        // not clear them after adding.
                                        actions.launch(add_provider, name.peek(), protocol.peek(), base_url.peek(),
                                                       model.peek(), api_key.peek());
                                    }),
                     }),
            ui::Card("试问",
                     {
                         ui::BoundField("选用模型ID", provider_id),
                         ui::BoundField("提示词", prompt),
                         ui::Button("btn", "请求",
                                    [=] { testing.launch(test_completion, provider_id.peek(), prompt.peek()); }),
                         el("p", {cls("mono")}, {text(completion_answer.get())}),
                     }),
            ui::Card("列表", ui::Loaded(providers, [=](const std::vector<api::ModelProviderView>& list) {
                         // The list is drawn with actions, not testing, so a deletion reports into
                         // the messages and shares the list's reload handle.
                         return render_provider_rows(list, actions);
                     })),
        });
}

}  // namespace orvan::pages
