// The patch stream: the only way the document changes.
//
// Rendering diffs each new element tree against the previous one and emits
// a short list of these operations; every host (the web view, the in-memory
// document of the tests) applies the same list. Texts always travel as text
// node contents, never as markup.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvan::reactive {

// Identifies one node in the document. 0 is the host's mount element.
using NodeId = std::uint32_t;
inline constexpr NodeId kMountRoot = 0;

struct Patch {
    enum class Op : std::uint8_t {
        CreateElement,    // id, name = tag
        CreateText,       // id, value = text
        SetAttribute,     // id, name, value
        RemoveAttribute,  // id, name
        SetProperty,      // id, name ("value" or "checked"), value ("true"/"false" for checked)
        SetText,          // id (a text node), value
        Insert,           // id into parent, before `before` (0: at the end); moves an attached node
        Remove,           // id: detach it; the node and its subtree are forgotten
    };
    Op op;
    NodeId id = 0;
    NodeId parent = 0;
    NodeId before = 0;
    std::string name;
    std::string value;

    friend bool operator==(const Patch&, const Patch&) = default;
};

using PatchList = std::vector<Patch>;

// The operation's name as the hosts spell it ("CreateElement", "SetText", ...).
[[nodiscard]] const char* op_name(Patch::Op op);

// An event reported by a host for a node: "click" or "input". For input,
// `value` is the element's value ("true"/"false" for a check box). For
// click, `button` is the mouse button (0 main) and `modified` tells whether
// a modifier key was held.
struct HostEvent {
    NodeId target = 0;
    std::string type;
    std::string value;
    int button = 0;
    bool modified = false;
};

}  // namespace orvan::reactive
