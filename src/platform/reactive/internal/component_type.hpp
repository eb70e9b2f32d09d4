// What the runtime knows about a component type C: how to render it, compare
// and keep its properties. One static table per type; its address is the
// type's identity in the tree.
#pragma once

#include <concepts>
#include <new>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "platform/reactive/node.hpp"

namespace orvan::reactive::detail {

struct ComponentType {
    const std::type_info& info;
    Node (*render)(const void* props);
    bool (*equal)(const void* a, const void* b);
    // A heap copy of the properties for a new instance.
    void* (*adopt)(void* props);
    // Replaces the instance's properties in place, so a `this` captured by
    // the component's listeners stays valid.
    void (*assign)(void* kept, void* incoming);
    void (*destroy)(void* props);
};

template <class C>
const ComponentType* component_type() {
    static_assert(requires(const C& c) {
        { c.render() } -> std::same_as<Node>;
    }, "a component type needs `Node render() const`");
    static_assert(std::is_empty_v<C> || std::equality_comparable<C>,
                  "component properties need operator== (e.g. `bool operator==(const C&) const = default;`)");
    static const ComponentType type{
        typeid(C),
        [](const void* props) -> Node { return static_cast<const C*>(props)->render(); },
        [](const void* a, const void* b) -> bool {
            if constexpr (std::is_empty_v<C>) {
                return true;
            } else {
                return *static_cast<const C*>(a) == *static_cast<const C*>(b);
            }
        },
        [](void* props) -> void* {
            // A copy when possible: the same node may be mounted twice.
            auto* from = static_cast<C*>(props);
            if constexpr (std::is_copy_constructible_v<C>) {
                return new C(*from);
            } else {
                return new C(std::move(*from));
            }
        },
        [](void* kept, void* incoming) {
            auto* to = static_cast<C*>(kept);
            auto* from = static_cast<C*>(incoming);
            if constexpr (std::is_copy_assignable_v<C>) {
                *to = *from;
            } else if constexpr (std::is_copy_constructible_v<C>) {
                to->~C();
                ::new (to) C(*from);
            } else {
                to->~C();
                ::new (to) C(std::move(*from));
            }
        },
        [](void* props) { delete static_cast<C*>(props); },
    };
    return &type;
}

}  // namespace orvan::reactive::detail
