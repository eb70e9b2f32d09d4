/*
 * Manages plugins: lists them as untyped JSON values, grants a capability to a plugin by ID, and
 * lets each row switch a plugin on or off or unload it. Each operation is a PluginOp that pairs a
 * code with a plain function sending its request, so one coroutine, plugin_op, serves all four
 * operations. The grant form and the row buttons both go through spawn_plugin_op to the page's
 * Actions, which supplies the token. Actions shares the reload handle that the list loader
 * watches.
 */
#include "pages/pages.hpp"

#include <fmt/format.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/client/operations_assets.hpp"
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

using api::json::Value;

// One operation of the page: its code, which the success text names, and
// the request it sends. Only the grant uses the capability.
struct PluginOp {
    // This code is also the first word of the success text, e.g. grant or unload.
    std::string_view code;
    // A plain function pointer, so only captureless lambdas fit here. That is what lets the four
    // ops be constexpr and be copied into button closures.
    api::ApiTask<Value> (*send)(std::string token, std::string id, std::string capability);
};

// The capability is moved into the request body as it is, so an empty one is sent as empty text.
constexpr PluginOp kGrant{"grant", [](std::string token, std::string id, std::string capability) {
                              const api::PluginCapabilityRequest body{.capability = std::move(capability)};
                              return api::plugin_grant(std::move(token), std::move(id), body);
                          }};
// Switching on and off ignores the capability argument; the two ops differ only in the flag
// passed.
constexpr PluginOp kToggleOn{"toggle_on", [](std::string token, std::string id, std::string) {
                                 return api::plugin_toggle(std::move(token), std::move(id), true);
                             }};
constexpr PluginOp kToggleOff{"toggle_off", [](std::string token, std::string id, std::string) {
                                  return api::plugin_toggle(std::move(token), std::move(id), false);
                              }};
// Unloading also ignores the capability and sends only the ID.
constexpr PluginOp kUnload{"unload", [](std::string token, std::string id, std::string) {
                               return api::plugin_unload(std::move(token), std::move(id));
                           }};

// Items stay untyped JSON values; the rows read id and name from them by key.
Task<std::expected<std::vector<Value>, std::string>> load_plugins(std::string token) {
    co_return co_await api::plugin_list(std::move(token));
}

// Whatever the service answers as data is dropped.
Task<ui::Outcome> plugin_op(std::string token, PluginOp op, std::string id, std::optional<std::string> capability) {
    // A missing capability becomes an empty string, so every op fits the same three-argument send.
    std::string given = capability.value_or(std::string());
    // id is copied, not moved, because the success text still needs it.
    const auto answer = co_await op.send(std::move(token), id, std::move(given));
    // The success text names the op and the ID, so switching on plugin p1 reads "toggle_on p1 成功";
    // the error case is left to outcome_of.
    co_return ui::outcome_of(answer, [&](const Value&) { return fmt::format("{} {} 成功", op.code, id); });
}

// The page's one launcher, for the grant form and the row buttons alike.
void spawn_plugin_op(const ui::Actions& actions, PluginOp op, std::string id,
                     std::optional<std::string> capability = std::nullopt) {
    // launch puts the token before op. Row buttons leave the capability as nullopt, while the
    // grant form passes one.
    actions.launch(plugin_op, op, std::move(id), std::move(capability));
}

Node PluginButton(std::string_view classes, std::string_view label, const ui::Actions& actions, PluginOp op,
                  std::string id) {
    // The closure holds its own copies of actions, op and id, so each button sends the ID of the
    // row it was built for.
    return ui::Button(classes, label, [actions, op, id = std::move(id)] { spawn_plugin_op(actions, op, id); });
}

Node render_plugin_rows(const std::vector<Value>& plugins, const ui::Actions& actions) {
    return ui::Table({"ID", "名称", "操作"}, plugins, [&](const Value& plugin) {
        // The ID is read once as text, then both shown and passed to all three buttons of the row.
        const std::string id = ui::key_text(plugin, "id");
        return ui::Cells{
            text(id),
            text(ui::key_text(plugin, "name")),
            fragment({
                PluginButton("btn", "启用", actions, kToggleOn, id),
                PluginButton("btn", "停用", actions, kToggleOff, id),
                PluginButton("btn danger", "卸载", actions, kUnload, id),
            }),
        };
    });
}

}  // namespace

Node Plugins::render() const {
    const AuthState auth = use_context<AuthState>();
    auto plugin_id = use_state("");
    auto capability = use_state("");
    const ui::Messages messages = ui::use_messages();
    auto reload = ui::use_reload();
    auto plugins = ui::use_list_loader(auth.token_text(), reload, &load_plugins);
    const ui::Actions actions(auth, messages, reload);

    return ui::PageFrame(auth, "插件 / 扩展",
                         {
                             ui::MessageBoxes(messages),
                             ui::Card("授权能力",
                                      {
                                          ui::BoundField("插件ID", plugin_id),
                                          ui::BoundField("能力", capability),
                                          ui::Button("btn primary", "授权",
                                                     [=] {
                                                         // Both fields are read at the click. The capability
                                                         // is always present here, even when the field is
                                                         // empty, so a grant sends whatever text the field
                                                         // holds.
                                                         spawn_plugin_op(actions, kGrant, plugin_id.peek(),
                                                                         capability.peek());
                                                     }),
                                      }),
                             ui::Card("列表", ui::Loaded(plugins, [=](const std::vector<Value>& list) {
                                          // Each loaded list is drawn with a copy of this page's
                                          // actions, so the row operations report into the same
                                          // messages.
                                          return render_plugin_rows(list, actions);
                                      })),
                         });
}

}  // namespace orvan::pages
