// Building element trees: page code reads like the list of elements it shows.
//
//   el("div", {cls("card")}, {
//       el("h3", {cls("card-title")}, {text(title)}),
//       children,
//   })
//   el("input", {cls("input"), attr("value", email.get()), attr("placeholder", hint),
//                on_input([email](const Event& e) { email.set(e.value()); })})
//   el("button", {cls("btn primary"), disabled(busy.get()), on_click([=] { ... })}, {text("登录")})
//
// Texts always become text nodes, never markup. Tags and attribute names are
// lower case. Attributes keep the order given; a name given twice keeps its
// first place and its last value.
//
// "value" on input, textarea and select is set as an attribute (visible in
// the document's HTML) and is also written into the element's value property
// at every render, even when unchanged, so the element always shows the text
// of its cell. checked(on) likewise: the attribute "checked" is present when
// on, and the property "checked" is written at every render. Properties never
// appear in the HTML.
//
// Listeners take an Event&, the value text, or nothing. A listener on a link
// (an `a` with an href) handles its clicks unless it calls Event::decline();
// clicks that no listener on the link or below it handled open the href
// outside the console (a relative one against its base: link_base.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/reactive/event.hpp"
#include "platform/reactive/internal/arena.hpp"
#include "platform/reactive/internal/frame.hpp"
#include "platform/reactive/internal/vnode.hpp"
#include "platform/reactive/node.hpp"

namespace orvan::reactive {

// One item of an element's attribute list: an attribute, a listener, or
// nothing (attr_if with a false condition). Made by the functions below.
struct Attr {
    enum class Kind : std::uint8_t { Skip, Attribute, Checked, Listener };
    Kind kind = Kind::Skip;
    bool on = false;
    std::string_view name;
    std::string_view value;
    detail::Listener* listener = nullptr;
};

Attr attr(std::string_view name, std::string_view value);
// The attribute only when `on`.
Attr attr_if(bool on, std::string_view name, std::string_view value);
// "class".
Attr cls(std::string_view classes);
// A boolean attribute: present (with the empty value) when `on`, absent otherwise.
Attr bool_attr(std::string_view name, bool on);
inline Attr disabled(bool on) { return bool_attr("disabled", on); }
// A check box's state: see the header comment.
Attr checked(bool on);

namespace detail {

template <class F>
void invoke_listener(void* closure, Event& event) {
    F& handler = *static_cast<F*>(closure);
    if constexpr (std::is_invocable_v<F&, Event&>) {
        handler(event);
    } else if constexpr (std::is_invocable_v<F&, const std::string&>) {
        handler(event.value());
    } else {
        static_assert(std::is_invocable_v<F&>, "a listener takes an Event&, the value text, or nothing");
        handler();
    }
}

Attr make_listener(std::string_view type, void (*invoke)(void*, Event&), void* closure);

}  // namespace detail

template <class F>
Attr on(std::string_view type, F handler) {
    auto* closure = detail::current_arena().make<F>(std::move(handler));
    return detail::make_listener(type, &detail::invoke_listener<F>, closure);
}
template <class F>
Attr on_click(F handler) {
    return on("click", std::move(handler));
}
// Called for every input event; the event's value is the element's whole text.
template <class F>
Attr on_input(F handler) {
    return on("input", std::move(handler));
}

Node text(std::string_view content);

Node el(std::string_view tag, std::initializer_list<Attr> attrs = {}, std::initializer_list<Node> children = {});
Node el(std::string_view tag, std::initializer_list<Attr> attrs, const std::vector<Node>& children);
// For attribute lists built at run time.
Node el(std::string_view tag, const std::vector<Attr>& attrs, const std::vector<Node>& children);

// Several nodes in one place, with no element around them.
Node fragment(std::initializer_list<Node> children);
Node fragment(const std::vector<Node>& children);

// Renders nothing: no element and no text reach the page.
inline Node empty() { return Node(); }

// One node per item, in the items' order: `make(item)`, or `make(item, index)`
// when it takes the index (from 0) too. Key the nodes when items can move.
//   el("ul", {}, map_nodes(names, [](const std::string& name) { return el("li", {}, {text(name)}); }))
template <class Range, class F>
std::vector<Node> map_nodes(Range&& items, F make) {
    std::vector<Node> nodes;
    if constexpr (std::ranges::sized_range<Range>) nodes.reserve(std::ranges::size(items));
    std::size_t index = 0;
    for (auto&& item : items) {
        if constexpr (std::is_invocable_r_v<Node, F&, decltype((item)), std::size_t>) {
            nodes.push_back(make(item, index));
        } else {
            static_assert(std::is_invocable_r_v<Node, F&, decltype((item))>,
                          "map_nodes wants a function of the item, or of the item and its index, making a Node");
            nodes.push_back(make(item));
        }
        ++index;
    }
    return nodes;
}

}  // namespace orvan::reactive
