// The diff: turns the change from one element tree to the next into patches.
//
// Nodes of the same identity (kind, tag or component type, key) in the same
// place are patched in place; others are removed and mounted afresh. Child
// lists are matched by position, or by key when any child has one (the
// longest run already in order stays, the rest moves). Children are placed
// from the last to the first, so every insertion has its final neighbour.
#pragma once

#include <vector>

#include "platform/reactive/internal/vnode.hpp"
#include "platform/reactive/patch.hpp"

namespace orvan::reactive::detail {

class Instance;
class NodeTable;
class RuntimeCore;

class Differ {
public:
    // `owner`: the component whose output is being diffed (none for the root).
    Differ(RuntimeCore& runtime, Instance* owner);

    void mount(VNode*& slot, NodeId dom_parent, NodeId before, const Place& place);
    // `old` and `*slot` have the same identity.
    void patch(VNode* old, VNode*& slot, NodeId dom_parent, NodeId end_anchor, const Place& place);
    // Drops a subtree: its components, its ids, and (when asked) its nodes
    // from the document. The host forgets a removed node's descendants.
    void unmount(VNode* old, bool remove_from_document);

    static bool same_identity(const VNode* a, const VNode* b);
    // The first document node of a subtree, or 0 when it shows nothing.
    static NodeId first_dom(const VNode* node);

private:
    void children(Span<VNode*> olds, Span<VNode*> nows, NodeId dom_parent, NodeId end_anchor, VNode* container);
    void keyed_children(Span<VNode*> olds, Span<VNode*> nows, NodeId dom_parent, NodeId end_anchor,
                        VNode* container);
    void attributes(NodeId dom, Span<AttrItem> olds, Span<AttrItem> nows);
    void properties(const VElement& element);
    void move_before(const VNode* node, NodeId dom_parent, NodeId before);
    // The node of `slot`, copied first when it already holds another place.
    VNode* claim(VNode*& slot);

    void emit(Patch::Op op, NodeId id, std::string_view name = {}, std::string_view value = {});
    void emit_insert(NodeId id, NodeId parent, NodeId before);

    RuntimeCore& runtime_;
    PatchList& out_;
    NodeTable& nodes_;
    Instance* owner_;
};

}  // namespace orvan::reactive::detail
