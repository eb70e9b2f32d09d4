// Components: types with `Node render() const` whose members are their
// properties.
//
//   struct Greeting {
//       std::string name;
//       bool operator==(const Greeting&) const = default;
//       Node render() const { return el("p", {}, {text("Hello " + name)}); }
//   };
//   component<Greeting>("Ada")        // properties built from the arguments
//   component<Dashboard>()            // no properties
//
// A component's identity in the tree is its type plus its key (Node::key).
// A render with the same identity in the same place keeps the component and
// its state; it renders again only when its properties compare unequal (or a
// signal it read changed). Another identity in that place mounts a fresh one.
// The component object lives as long as the component, so a listener may
// capture `this`; new properties are assigned into it.
#pragma once

#include <type_traits>
#include <utility>

#include "platform/reactive/internal/arena.hpp"
#include "platform/reactive/internal/component_type.hpp"
#include "platform/reactive/internal/frame.hpp"
#include "platform/reactive/internal/vnode.hpp"
#include "platform/reactive/node.hpp"

namespace orvan::reactive {

template <class C, class... Args>
Node component(Args&&... args) {
    detail::Arena& arena = detail::current_arena();
    auto* node = arena.make<detail::VComponent>();
    node->type = detail::component_type<C>();
    node->props = arena.make<C>(std::forward<Args>(args)...);
    return Node(node);
}

}  // namespace orvan::reactive
