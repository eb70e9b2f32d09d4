// What a host gives the reactive runtime: somewhere to apply patches, and a
// way to open addresses outside the console. The runtime gives the host
// dispatch() for the events it reports.
//
// Hosts: the window (src/platform/webview) and the in-memory document of
// the tests (platform/reactive_testing).
#pragma once

#include <string>

#include "platform/reactive/patch.hpp"

namespace orvan::reactive {

class Host {
public:
    virtual ~Host() = default;

    // Applies one render's patches, in order, to the document under the
    // mount element (kMountRoot).
    virtual void apply(const PatchList& patches) = 0;

    // A click on a link that the console does not handle itself (not a
    // router link, or not a plain main-button click) with this href, or
    // with the address it resolves to when relative (link_base.hpp).
    virtual void open_external(const std::string& href) = 0;
};

}  // namespace orvan::reactive
