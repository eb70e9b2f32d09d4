// The runtime's map from document ids to the nodes they show, used to find
// listeners for host events and to bubble them to the ancestors.
//
// An id is a slot index (low 24 bits) plus the slot's generation (high 8
// bits): a freed slot comes back under a new id, so an event that the host
// sent for a node just removed finds nothing instead of its successor.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/reactive/internal/vnode.hpp"
#include "platform/reactive/patch.hpp"

namespace orvan::reactive::detail {

class NodeTable {
public:
    struct Entry {
        VNode* node = nullptr;
        NodeId parent = kMountRoot;
        NodeId id = 0;
        bool live = false;
    };

    NodeTable() : entries_(1) {}

    NodeId allocate(VNode* node, NodeId parent);
    void release(NodeId id);
    // The live entry of `id`, or nullptr.
    const Entry* find(NodeId id) const;
    void set_node(NodeId id, VNode* node) { entries_[id & kIndexMask].node = node; }

private:
    static constexpr NodeId kIndexMask = (NodeId{1} << 24) - 1;
    std::vector<Entry> entries_;
    std::vector<NodeId> free_;  // slot indexes
};

}  // namespace orvan::reactive::detail
