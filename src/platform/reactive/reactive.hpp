// The UI layer for page code: one include.
//
//   #include "platform/reactive/reactive.hpp"
//   using namespace orvan::reactive;
//
//   struct Greeter {
//       Node render() const {
//           auto name = use_state("");                  // Signal<std::string>
//           auto busy = use_state(false);               // Signal<bool>
//           auto greeting = use_resource([name]() -> Task<std::string> {
//               co_return co_await fetch_greeting(name.get());   // reloads when `name` changes
//           });
//           const std::string* loaded = greeting.value();
//           return el("div", {cls("card")}, {
//               el("input", {cls("input"), attr("value", name.get()),
//                            on_input([name](const Event& e) { name.set(e.value()); })}),
//               el("button", {cls("btn"), disabled(busy.get()),
//                             on_click([=] { spawn(send(name.peek(), busy)); })}, {text("发送")}),
//               loaded ? el("p", {}, {text(*loaded)}) : empty(),
//           });
//       }
//   };
//
// See elements.hpp (building trees), component.hpp (components), hooks.hpp
// (state, context, tasks), resource.hpp (loading data), router.hpp (routes),
// link_base.hpp (where relative links lead), runtime.hpp (hosts); the test
// kit is platform/reactive_testing.
#pragma once

#include "platform/async/task.hpp"
#include "platform/reactive/component.hpp"
#include "platform/reactive/elements.hpp"
#include "platform/reactive/event.hpp"
#include "platform/reactive/hooks.hpp"
#include "platform/reactive/link_base.hpp"
#include "platform/reactive/node.hpp"
#include "platform/reactive/resource.hpp"
#include "platform/reactive/router.hpp"
#include "platform/reactive/signal.hpp"

namespace orvan::reactive {

using async::Task;

}  // namespace orvan::reactive
