// A small program on the desktop launch, for the start-up benchmark
// (bench/window_start.sh): a heading and a counter button.
#include "platform/reactive/reactive.hpp"
#include "platform/webview/launch.hpp"

using namespace orvan::reactive;

namespace {

struct Demo {
    bool operator==(const Demo&) const = default;

    Node render() const {
        auto count = use_state<int>(0);
        return el("div", {cls("demo")}, {
            el("h1", {}, {text("Orvan 控制台")}),
            el("button", {on_click([count] { count.update([](int& n) { ++n; }); })},
               {text("点击 " + std::to_string(count.get()))}),
        });
    }
};

}  // namespace

int main() { orvan::webview::launch([] { return component<Demo>(); }); }
