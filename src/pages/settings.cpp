/*
 * Shows the service's current settings as tiles and lets a user change one setting by key and
 * value. render gives the token to the loader for the tiles and builds Actions from only the auth
 * state and the messages, with no reload handle. A save therefore reports its outcome but leaves
 * the tiles as they were loaded.
 */
#include "pages/pages.hpp"

#include <fmt/format.h>

#include <string>

#include "api/client/operations_system.hpp"
#include "api/records/request_bodies.hpp"
#include "api/records/site_records.hpp"
#include "model/auth_state.hpp"
#include "platform/reactive/reactive.hpp"
#include "ui/actions.hpp"
#include "ui/page_frame.hpp"
#include "ui/page_values.hpp"
#include "ui/widgets.hpp"

namespace orvan::pages {

using namespace orvan::reactive;

namespace {

// Returns the service's settings or its error text unchanged.
Task<std::expected<api::SettingsView, std::string>> load_settings(std::string token) {
    co_return co_await api::settings_get(std::move(token));
}

// The key and the value go as typed, both as JSON strings; the key is not
// checked against `settable`, the service decides. The tiles keep what was
// loaded when the page opened.
Task<ui::Outcome> save_setting(std::string token, std::string key, std::string value) {
    const api::SettingUpdateRequest body{.key = std::move(key), .value = std::move(value)};
    // The success text is fixed, whatever the service answers.
    co_return ui::outcome_of(co_await api::settings_set(std::move(token), body), "已保存设置");
}

Node settings_view(const api::SettingsView& settings) {
    // Formats any numeric type with {}, so 60 becomes "60".
    auto number = [](auto n) { return fmt::format("{}", n); };
    // Six tiles follow. Only the count of settable keys is shown, e.g. three keys read "3 项", not
    // the keys themselves.
    return fragment({
        el("div", {cls("grid")},
           {
               ui::Stat("公开源站", settings.public_origin),
               ui::Stat("开放注册", std::string(ui::yes_no(settings.allow_register))),
               ui::Stat("限流/分", number(settings.rate_limit_per_min)),
               ui::Stat("令牌时效(h)", number(settings.token_ttl_hours)),
               ui::Stat("保留备份", number(settings.backup_keep)),
               ui::Stat("可托管静态", std::string(ui::yes_no(settings.serve_web))),
           }),
        el("p", {cls("muted")},
           {text("可设置项："), el("b", {}, {text(fmt::format("{} 项", settings.settable.size()))})}),
    });
}

}  // namespace

Node Settings::render() const {
    const AuthState auth = use_context<AuthState>();
    // The key field starts filled with rate_limit_per_min, the same text as its placeholder.
    auto key = use_state<std::string>(std::string("rate_limit_per_min"));
    auto value = use_state<std::string>(std::string());
    const ui::Messages messages = ui::use_messages();
    auto settings = ui::use_loader(auth.token_text(), &load_settings);
    // Built without a reload handle, so a save does not refetch the settings shown above.
    const ui::Actions actions(auth, messages);

    // Both fields are read at the click, not at render.
    const auto on_setting_save_click = [=] { actions.launch(save_setting, key.peek(), value.peek()); };
    return ui::PageFrame(auth, "设置",
                         {
                             ui::MessageBoxes(messages),
                             ui::Card("当前设置", ui::Loaded(settings, settings_view)),
                             ui::Card("修改设置",
                                      {
                                          ui::BoundField("键", key, "rate_limit_per_min"),
                                          ui::BoundField("值", value),
                                          ui::Button("btn primary", "保存", on_setting_save_click),
                                      }),
                         });
}

}  // namespace orvan::pages
