// The two message shapes of the bridge between the host and the page script.
//
// To the page, one script per render batch: the patch list as a JSON array,
// handed to the page's apply function.
//
//   orvan.apply([{"op":"CreateElement","id":1,"name":"p"},
//                {"op":"Insert","id":1,"parent":0,"before":0}])
//
// From the page, one JSON object per event, posted to the message handler:
//
//   {"target":3,"type":"click","button":0,"modified":false}
//   {"target":7,"type":"input","value":"文本"}
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/reactive/patch.hpp"

namespace orvan::webview {

// The name under which the page posts its events (window.webkit.messageHandlers.<name>).
inline constexpr const char* kMessageHandlerName = "orvan";

// The script that applies `patches` in the page, in order.
[[nodiscard]] std::string patch_script(const reactive::PatchList& patches);

// Reads one event message. `target` and `type` are required; `value`,
// `button` and `modified` default to "", 0 and false. Unknown keys are ignored.
[[nodiscard]] std::expected<reactive::HostEvent, std::string> parse_host_event(std::string_view json);

}  // namespace orvan::webview
