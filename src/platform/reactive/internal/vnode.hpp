// The nodes behind Node handles: immutable descriptions built by a render,
// plus the few fields the runtime fills in when it mounts them (the document
// id of an element or text, the instance of a component, where a fragment or
// component sits so a component can re-render alone).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/reactive/patch.hpp"

namespace orvan::reactive {
class Event;
}

namespace orvan::reactive::detail {

class Instance;
struct ComponentType;

template <class T>
struct Span {
    T* data = nullptr;
    std::uint32_t size = 0;
    T* begin() const { return data; }
    T* end() const { return data + size; }
    T& operator[](std::size_t i) const { return data[i]; }
    bool empty() const { return size == 0; }
};

enum class Kind : std::uint8_t { Element, Text, Fragment, Component };

struct VNode {
    explicit VNode(Kind k) : kind(k) {}
    Kind kind;
    // Set once the node holds a place in the document. A node found in a
    // second place (the same Node used twice) is copied first.
    bool mounted = false;
    bool has_key = false;
    std::string_view key;
};

// What an attribute item does: set as an attribute, written as a property at
// every render, or both (an input's "value").
inline constexpr std::uint8_t kAttribute = 1;
inline constexpr std::uint8_t kProperty = 2;

struct AttrItem {
    std::string_view name;
    std::string_view value;
    std::uint8_t role = kAttribute;
};

struct Listener {
    std::string_view type;
    void (*invoke)(void* closure, Event& event);
    void* closure;
    Instance* owner;  // the component whose render made it: spawn() in the handler belongs there
};

// Where a fragment or component sits: in `parent`'s children at `index`, or,
// with no parent, as the output root of `container` (none: the whole tree).
struct Place {
    VNode* parent = nullptr;
    std::uint32_t index = 0;
    Instance* container = nullptr;
};

struct VElement : VNode {
    VElement() : VNode(Kind::Element) {}
    std::string_view tag;
    Span<AttrItem> attrs;
    Span<Listener*> listeners;
    Span<VNode*> children;
    Instance* owner = nullptr;  // the component whose render built it: its link base applies to a link
    NodeId dom = 0;
    bool has_properties = false;
};

struct VText : VNode {
    VText() : VNode(Kind::Text) {}
    std::string_view text;
    NodeId dom = 0;
};

struct VFragment : VNode {
    VFragment() : VNode(Kind::Fragment) {}
    Span<VNode*> children;
    Place place;
};

struct VComponent : VNode {
    VComponent() : VNode(Kind::Component) {}
    const ComponentType* type = nullptr;
    void* props = nullptr;
    Instance* instance = nullptr;
    Place place;
};

}  // namespace orvan::reactive::detail
