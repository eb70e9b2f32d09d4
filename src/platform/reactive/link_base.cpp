/*
 * Registers a link base for the calling component. The first call adds a pointer to the slot's
 * string to the instance's contexts, and every render then overwrites that string.
 */
#include "platform/reactive/link_base.hpp"

#include <memory>

#include "platform/reactive/hooks.hpp"
#include "platform/reactive/internal/link_target.hpp"

namespace orvan::reactive {

void use_link_base(std::string_view base) {
    auto& slot = detail::use_slot<detail::LinkBaseSlot>("use_link_base", [](detail::Instance& instance) {
        auto made = std::make_unique<detail::LinkBaseSlot>();
        instance.contexts.emplace_back(detail::link_base_key(), &made->base);
        return made;
    });
    slot.base = base;
}

}  // namespace orvan::reactive
