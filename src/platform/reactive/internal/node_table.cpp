/*
 * Hands out generation-tagged ids for document nodes and recycles freed slots. Lookups answer only
 * for ids that are still live under their exact generation.
 */
#include "platform/reactive/internal/node_table.hpp"

#include "platform/reactive/errors.hpp"

namespace orvan::reactive::detail {

NodeId NodeTable::allocate(VNode* node, NodeId parent) {
    NodeId index;
    NodeId generation = 0;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
        // The generation wraps after 255: slot 5 freed at generation 255 comes back as generation
        // 0, with id 5.
        generation = ((entries_[index].id >> 24) + 1) & 0xff;
    } else {
        index = static_cast<NodeId>(entries_.size());
        if (index > kIndexMask) fatal("more than 16 million document nodes");
        entries_.emplace_back();
    }
    NodeId id = index | (generation << 24);
    entries_[index] = Entry{node, parent, id, true};
    return id;
}

void NodeTable::release(NodeId id) {
    Entry& entry = entries_[id & kIndexMask];
    entry.live = false;
    entry.node = nullptr;
    free_.push_back(id & kIndexMask);
}

const NodeTable::Entry* NodeTable::find(NodeId id) const {
    NodeId index = id & kIndexMask;
    // Index 0 is reserved, because the table starts with one entry and new slots are appended
    // after it; out-of-range indexes resolve to nothing.
    if (index == 0 || index >= entries_.size()) return nullptr;
    const Entry& entry = entries_[index];
    if (!entry.live || entry.id != id) return nullptr;
    return &entry;
}

}  // namespace orvan::reactive::detail
