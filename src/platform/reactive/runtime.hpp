// Runtime: mounts a component tree into a host and keeps it up to date.
//
//   Runtime runtime(host, [] { return component<App>(); });
//   runtime.mount();                 // first render, patches to the host's kMountRoot
//   runtime.dispatch(event);         // for every event the host reports
//   host.apply(runtime.current_document());   // a host that lost its document
//
// All program code runs on the main thread: mount() and dispatch() are
// called there by the host, and re-renders after state changes run as one
// batched pass posted on async::main_executor(). Each pass hands its patches
// to Host::apply() in one call. A click on an `a` element with a non-empty
// href that no listener on it or below it handled (a router link declines
// any click but a plain main-button one) goes to Host::open_external(href),
// a relative href resolved against its link base first (link_base.hpp).
#pragma once

#include <functional>
#include <memory>

#include "platform/reactive/host.hpp"
#include "platform/reactive/node.hpp"
#include "platform/reactive/patch.hpp"

namespace orvan::reactive {

namespace detail {
class RuntimeCore;
}

class Runtime {
public:
    // `root` renders the whole tree; its hooks belong to the root component.
    Runtime(Host& host, std::function<Node()> root);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    void mount();
    void dispatch(const HostEvent& event);

    // The patches that build the document as it stands after the last batch
    // handed to the host, into an empty mount element, under the ids in use:
    // for a host whose document was lost. Renders nothing and changes no
    // state; empty before mount(). Call between passes (not from a render).
    [[nodiscard]] PatchList current_document() const;

private:
    std::unique_ptr<detail::RuntimeCore> core_;
};

}  // namespace orvan::reactive
