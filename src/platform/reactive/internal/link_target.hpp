// Where a click that falls through to a link leads (see link_base.hpp).
#pragma once

#include <string>

#include "platform/reactive/internal/instance.hpp"
#include "platform/reactive/internal/vnode.hpp"

namespace orvan::reactive::detail {

// use_link_base's hook slot; its instance lists `base` among its contexts
// under link_base_key().
struct LinkBaseSlot : HookSlot {
    std::string base;
};
const void* link_base_key();

// The address to hand to the host, or "" for nothing: an empty href, or a
// relative one without a web base (logged).
std::string link_target(const VElement& link);

}  // namespace orvan::reactive::detail
