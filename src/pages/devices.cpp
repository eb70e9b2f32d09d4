/*
 * Builds the devices page: a card registers a device by name and platform, and a table lists the
 * loaded devices. Each row has heartbeat, promote and remove buttons. The three row operations
 * share one coroutine, device_op, which takes a DeviceOp naming the request function to call and
 * the code for its message. The list loader and ui::Actions share one reload handle, and that
 * Actions value is copied into every row button.
 */
#include "pages/pages.hpp"

#include <fmt/format.h>

#include <expected>
#include <string>
#include <string_view>

#include "api/client/operations_assets.hpp"
#include "api/records/asset_records.hpp"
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

// One operation on a device: its code, which the success text names, and
// the request it sends.
struct DeviceOp {
    std::string_view code;
    // A plain function pointer, which keeps DeviceOp a literal type so the three constants below
    // can be constexpr.
    api::ApiTask<void> (*send)(std::string token, std::string id);
};

constexpr DeviceOp kHeartbeat{"heartbeat", &api::device_heartbeat};
constexpr DeviceOp kPromote{"promote", &api::device_promote};
constexpr DeviceOp kRemove{"remove", &api::device_remove};

Task<std::expected<api::DevicesView, std::string>> load_devices(std::string token) {
    co_return co_await api::device_list(std::move(token));
}

// The registered device the service answers with is dropped; it must still
// read as a device for the registration to succeed.
Task<ui::Outcome> register_device(std::string token, std::string name, std::string platform) {
    const api::DeviceRegisterRequest body{.name = std::move(name), .platform = std::move(platform)};
    co_return ui::outcome_of(co_await api::device_register(std::move(token), body), "已登记设备");
}

Task<ui::Outcome> device_op(std::string token, DeviceOp op, std::string id) {
    // id is copied into the request rather than moved, since the success text below still needs
    // it: a heartbeat on d1 reads heartbeat d1 成功.
    const auto answer = co_await op.send(std::move(token), id);
    co_return ui::outcome_of(answer, [&] { return fmt::format("{} {} 成功", op.code, id); });
}

// The page's launcher for the three row buttons.
void spawn_device_op(const ui::Actions& actions, DeviceOp op, std::string id) {
    // The id is moved into the task's arguments; the op is copied, as it is only two small fields.
    actions.launch(device_op, op, std::move(id));
}

Node DeviceButton(std::string_view classes, std::string_view label, const ui::Actions& actions, DeviceOp op,
                  std::string id) {
    // The lambda keeps its own copies of actions, op and id, so the click does not depend on the
    // row's device record still existing.
    return ui::Button(classes, label, [actions, op, id = std::move(id)] { spawn_device_op(actions, op, id); });
}

// Every device gets its row and its three buttons, the primary and removed ones too.
Node render_device_rows(const api::DevicesView& view, const ui::Actions& actions) {
    // Rows follow view.devices only; no other member of DevicesView is shown here.
    return ui::Table({"名称", "角色", "在线", "操作"}, view.devices, [&](const api::DeviceView& device) {
        return ui::Cells{
            text(device.name),
            text(device.role_label),
            text(ui::yes_no(device.online)),
            fragment({
                DeviceButton("btn", "心跳", actions, kHeartbeat, device.id),
                DeviceButton("btn", "设为主", actions, kPromote, device.id),
                DeviceButton("btn danger", "移除", actions, kRemove, device.id),
            }),
        };
    });
}

}  // namespace

Node Devices::render() const {
    const AuthState auth = use_context<AuthState>();
    auto name = use_state("");
    // The platform field starts as "windows", the same text as its placeholder.
    auto platform = use_state("windows");
    const ui::Messages messages = ui::use_messages();
    auto reload = ui::use_reload();
    auto devices = ui::use_list_loader(auth.token_text(), reload, &load_devices);
    const ui::Actions actions(auth, messages, reload);

    return ui::PageFrame(
        auth, "设备 / 本体仲裁",
        {
            ui::MessageBoxes(messages),
            ui::Card("登记本机",
                     {
                         ui::BoundField("名称", name),
                         ui::BoundField("平台", platform, "windows"),
                         ui::Button("btn primary", "登记",
                                    [=] { actions.launch(register_device, name.peek(), platform.peek()); }),
                     }),
            ui::Card("设备", ui::Loaded(devices, [=](const api::DevicesView& view) {
                         return render_device_rows(view, actions);
                     })),
        });
}

}  // namespace orvan::pages
