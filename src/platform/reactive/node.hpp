// Node: a handle to one piece of an element tree (an element, a text, a
// fragment, a component, or the empty placeholder).
//
// Nodes are built by the functions of elements.hpp and component.hpp while a
// component renders, and live in that render's memory: a Node is valid until
// its component renders again, so keep Nodes in a render, never in state.
// Copying a Node copies a pointer. Two Nodes compare equal only when they are
// the same node, so component properties that hold a Node re-render with
// their parent.
#pragma once

#include <string_view>

namespace orvan::reactive {

namespace detail {
struct VNode;
}

class Node {
public:
    // The empty placeholder: puts nothing into the page.
    Node() = default;
    explicit Node(detail::VNode* raw) : raw_(raw) {}

    // Names this node among its siblings, so that a list keeps each item's
    // element and component state when items are added, removed or reordered.
    // A different key in the same place mounts afresh. No effect on the empty
    // placeholder.
    Node key(std::string_view key) const;

    detail::VNode* raw() const { return raw_; }

    friend bool operator==(const Node&, const Node&) = default;

private:
    detail::VNode* raw_ = nullptr;
};

}  // namespace orvan::reactive
