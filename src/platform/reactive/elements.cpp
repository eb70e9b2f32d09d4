/*
 * Builds the arena-allocated virtual nodes that render functions return. Strings passed in are
 * copied into the current arena, so the views held in Attr values and nodes stay valid as long as
 * that arena does. el and fragment hand their arrays to build_element or build_fragment. Elements
 * and listeners record the current frame's instance as their owner.
 */
#include "platform/reactive/elements.hpp"

namespace orvan::reactive {

using detail::AttrItem;
using detail::kAttribute;
using detail::kProperty;

namespace {

// Adds or overwrites the item with this name and role.
void put(AttrItem* items, std::uint32_t& count, std::string_view name, std::string_view value, std::uint8_t role) {
    // A match needs both name and role, so the attribute "checked" and the property "checked" stay
    // two items. A repeated pair keeps its first slot and takes the last value.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (items[i].role == role && items[i].name == name) {
            items[i].value = value;
            return;
        }
    }
    // The caller sizes the array as if no name repeats, so there is always room here.
    items[count++] = AttrItem{name, value, role};
}

detail::Span<detail::VNode*> copy_children(detail::Arena& arena, const Node* children, std::size_t count) {
    detail::VNode** data = arena.array<detail::VNode*>(count);
    for (std::size_t i = 0; i < count; ++i) data[i] = children[i].raw();
    return {data, static_cast<std::uint32_t>(count)};
}

Node build_element(std::string_view tag, const Attr* attrs, std::size_t attr_count, const Node* children,
                   std::size_t child_count) {
    detail::Arena& arena = detail::current_arena();
    auto* element = arena.make<detail::VElement>();
    element->tag = arena.copy(tag);
    element->owner = detail::current_frame().instance;

    // The first pass counts upper bounds: one item per attribute, two per checked, one slot per
    // listener, none for Skip. For {cls("a"), checked(false), on_click(f)} that is 3 items and 1
    // listener, though checked(false) fills only one item.
    std::size_t items = 0;
    std::size_t listeners = 0;
    for (std::size_t i = 0; i < attr_count; ++i) {
        switch (attrs[i].kind) {
            case Attr::Kind::Attribute: items += 1; break;
            case Attr::Kind::Checked: items += 2; break;
            case Attr::Kind::Listener: listeners += 1; break;
            case Attr::Kind::Skip: break;
        }
    }

    const bool form_control = tag == "input" || tag == "textarea" || tag == "select";
    AttrItem* item_data = arena.array<AttrItem>(items);
    detail::Listener** listener_data = arena.array<detail::Listener*>(listeners);
    std::uint32_t item_count = 0;
    std::uint32_t listener_count = 0;
    for (std::size_t i = 0; i < attr_count; ++i) {
        const Attr& a = attrs[i];
        switch (a.kind) {
            case Attr::Kind::Attribute: {
                // On input, textarea and select, "value" becomes one item that is both attribute
                // and property, and it flags the element as having properties.
                std::uint8_t role = form_control && a.name == "value" ? (kAttribute | kProperty) : kAttribute;
                put(item_data, item_count, a.name, a.value, role);
                element->has_properties |= (role & kProperty) != 0;
                break;
            }
            case Attr::Kind::Checked:
                // The attribute appears only when on, but the property is written either way, as
                // "true" or "false".
                if (a.on) put(item_data, item_count, "checked", "", kAttribute);
                put(item_data, item_count, "checked", a.on ? "true" : "false", kProperty);
                element->has_properties = true;
                break;
            case Attr::Kind::Listener: listener_data[listener_count++] = a.listener; break;
            case Attr::Kind::Skip: break;
        }
    }
    // The spans use the filled counts, which fall below the allocated sizes when names repeat or
    // checked is off.
    element->attrs = {item_data, item_count};
    element->listeners = {listener_data, listener_count};
    element->children = copy_children(arena, children, child_count);
    return Node(element);
}

Node build_fragment(const Node* children, std::size_t count) {
    detail::Arena& arena = detail::current_arena();
    auto* fragment = arena.make<detail::VFragment>();
    fragment->children = copy_children(arena, children, count);
    return Node(fragment);
}

}  // namespace

// Writes the key into the vnode the handle points at and returns the same handle; a null handle is
// returned unchanged.
Node Node::key(std::string_view key) const {
    if (raw_ != nullptr) {
        raw_->has_key = true;
        raw_->key = detail::current_arena().copy(key);
    }
    return *this;
}

Attr attr(std::string_view name, std::string_view value) {
    detail::Arena& arena = detail::current_arena();
    Attr a;
    a.kind = Attr::Kind::Attribute;
    a.name = arena.copy(name);
    a.value = arena.copy(value);
    return a;
}

// A default Attr has Kind::Skip, which both passes of build_element ignore.
Attr attr_if(bool on, std::string_view name, std::string_view value) { return on ? attr(name, value) : Attr{}; }

Attr cls(std::string_view classes) {
    Attr a;
    a.kind = Attr::Kind::Attribute;
    a.name = "class";
    a.value = detail::current_arena().copy(classes);
    return a;
}

Attr bool_attr(std::string_view name, bool on) { return on ? attr(name, "") : Attr{}; }

Attr checked(bool on) {
    Attr a;
    a.kind = Attr::Kind::Checked;
    a.on = on;
    return a;
}

// The closure pointer is stored as given, next to the instance of the current frame as the
// listener's owner.
Attr detail::make_listener(std::string_view type, void (*invoke)(void*, Event&), void* closure) {
    detail::Arena& arena = detail::current_arena();
    auto* listener = arena.make<detail::Listener>(
        detail::Listener{arena.copy(type), invoke, closure, detail::current_frame().instance});
    Attr a;
    a.kind = Attr::Kind::Listener;
    a.listener = listener;
    return a;
}

Node text(std::string_view content) {
    detail::Arena& arena = detail::current_arena();
    auto* node = arena.make<detail::VText>();
    node->text = arena.copy(content);
    return Node(node);
}

Node el(std::string_view tag, std::initializer_list<Attr> attrs, std::initializer_list<Node> children) {
    return build_element(tag, attrs.begin(), attrs.size(), children.begin(), children.size());
}

Node el(std::string_view tag, std::initializer_list<Attr> attrs, const std::vector<Node>& children) {
    return build_element(tag, attrs.begin(), attrs.size(), children.data(), children.size());
}

Node el(std::string_view tag, const std::vector<Attr>& attrs, const std::vector<Node>& children) {
    return build_element(tag, attrs.data(), attrs.size(), children.data(), children.size());
}

Node fragment(std::initializer_list<Node> children) { return build_fragment(children.begin(), children.size()); }

Node fragment(const std::vector<Node>& children) { return build_fragment(children.data(), children.size()); }

}  // namespace orvan::reactive
