/*
 * Keeps the document as a map from id to node, with the mount element present from construction.
 * apply() runs each patch through apply_one(), which checks it against the map and then either
 * changes nodes or records a message in errors() and goes on. Parent and child link both ways, and
 * detach() and forget() keep both sides in step. The readers and the serializer walk the same map;
 * set_property() edits it directly, outside the patch stream.
 */
#include "platform/reactive_testing/headless_document.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "platform/reactive_testing/html_serializer.hpp"
#include "platform/text/ascii_case.hpp"

namespace orvan::reactive {

using text::ascii_lower;

// Id 0 starts as an empty div with no parent, so patches can insert into it at once; create
// patches refuse its id.
HeadlessDocument::HeadlessDocument() {
    DocNode mount;
    mount.tag = "div";
    nodes_.emplace(kMountRoot, std::move(mount));
}

// apply_calls_ counts batches and patches_applied_ counts patches, refused ones included.
void HeadlessDocument::apply(const PatchList& patches) {
    ++apply_calls_;
    if (record_batches_) batches_.push_back(patches);
    for (const Patch& patch : patches) apply_one(patch);
    patches_applied_ += patches.size();
}

void HeadlessDocument::open_external(const std::string& href) { opened_external_.push_back(href); }

void HeadlessDocument::error(const Patch& patch, std::string_view what) {
    errors_.push_back(fmt::format("{} {}: {}", op_name(patch.op), patch.id, what));
}

// Looks the id up and records "no node N" under this patch when absent, so callers just return on
// nullptr.
HeadlessDocument::DocNode* HeadlessDocument::find(NodeId id, const Patch& patch) {
    auto it = nodes_.find(id);
    if (it == nodes_.end()) {
        error(patch, fmt::format("no node {}", id));
        return nullptr;
    }
    return &it->second;
}

// Unlinks the node from its parent's child list but keeps it in the map; a node without a parent
// is left as is. The id must exist.
void HeadlessDocument::detach(NodeId id) {
    DocNode& n = nodes_.at(id);
    if (!n.parent) return;
    auto& siblings = nodes_.at(*n.parent).children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), id));
    n.parent.reset();
}

// Erases the node and its subtree; children are moved out first because erase() destroys the entry
// holding them. Unknown ids end the recursion quietly.
void HeadlessDocument::forget(NodeId id) {
    auto it = nodes_.find(id);
    if (it == nodes_.end()) return;
    std::vector<NodeId> children = std::move(it->second.children);
    nodes_.erase(it);
    for (NodeId child : children) forget(child);
}

void HeadlessDocument::apply_one(const Patch& patch) {
    using Op = Patch::Op;
    switch (patch.op) {
        case Op::CreateElement:
        case Op::CreateText: {
            // Id 0 and ids still in the map are refused; an id becomes free again only after
            // Remove forgets it.
            if (patch.id == kMountRoot || nodes_.contains(patch.id)) {
                error(patch, "the id is taken");
                return;
            }
            DocNode created;
            created.is_text = patch.op == Op::CreateText;
            if (created.is_text) {
                created.text = patch.value;
            } else {
                created.tag = ascii_lower(patch.name);
            }
            nodes_.emplace(patch.id, std::move(created));
            return;
        }
        case Op::SetAttribute:
        case Op::RemoveAttribute:
        case Op::SetProperty: {
            DocNode* target = find(patch.id, patch);
            if (target == nullptr) return;
            if (target->is_text) {
                error(patch, "a text node has no attributes");
                return;
            }
            // Attribute names are lower-cased, property names kept as given; a name set again
            // changes its value in place, so each list keeps first-set order.
            auto& list = patch.op == Op::SetProperty ? target->properties : target->attributes;
            std::string name = patch.op == Op::SetProperty ? patch.name : ascii_lower(patch.name);
            auto it = std::find_if(list.begin(), list.end(), [&](const auto& a) { return a.first == name; });
            if (patch.op == Op::RemoveAttribute) {
                if (it != list.end()) list.erase(it);
            } else if (it != list.end()) {
                it->second = patch.value;
            } else {
                list.emplace_back(std::move(name), patch.value);
            }
            return;
        }
        case Op::SetText: {
            DocNode* target = find(patch.id, patch);
            if (target == nullptr) return;
            if (!target->is_text) {
                error(patch, "not a text node");
                return;
            }
            target->text = patch.value;
            return;
        }
        case Op::Insert: {
            DocNode* child = find(patch.id, patch);
            DocNode* parent = find(patch.parent, patch);
            if (child == nullptr || parent == nullptr) return;
            if (parent->is_text) {
                error(patch, "a text node cannot hold children");
                return;
            }
            if (patch.id == kMountRoot) {
                error(patch, "the mount element stays where it is");
                return;
            }
            // Walks from the new parent up through its ancestors; meeting the moved node means the
            // insert would make a cycle, e.g. moving 3 into its child 5 finds 3 on the way up from
            // 5.
            for (std::optional<NodeId> at = patch.parent; at; at = nodes_.at(*at).parent) {
                if (*at == patch.id) {
                    error(patch, "a node cannot go inside itself");
                    return;
                }
            }
            // A non-zero `before` must be another child of the target parent; every check runs
            // before anything changes, so a refused insert leaves the document untouched.
            if (patch.before != 0) {
                const DocNode* before = find(patch.before, patch);
                if (before == nullptr) return;
                if (before->parent != patch.parent || patch.before == patch.id) {
                    error(patch, fmt::format("node {} is not a child of {}", patch.before, patch.parent));
                    return;
                }
            }
            // Detaching first lets Insert move an attached node, even within one parent; the
            // position is searched only after the old entry has left the list.
            detach(patch.id);
            auto& siblings = nodes_.at(patch.parent).children;
            auto at = patch.before == 0 ? siblings.end() : std::find(siblings.begin(), siblings.end(), patch.before);
            siblings.insert(at, patch.id);
            nodes_.at(patch.id).parent = patch.parent;
            return;
        }
        case Op::Remove: {
            if (patch.id == kMountRoot) {
                error(patch, "the mount element stays");
                return;
            }
            // An unknown id records an error; a known one is unlinked from its parent, then erased
            // with every descendant.
            if (find(patch.id, patch) == nullptr) return;
            detach(patch.id);
            forget(patch.id);
            return;
        }
    }
}

std::string HeadlessDocument::inner_html(NodeId id) const { return serialize_inner_html(*this, id); }

std::string HeadlessDocument::outer_html(NodeId id) const { return serialize_outer_html(*this, id); }

const HeadlessDocument::DocNode* HeadlessDocument::node(NodeId id) const {
    auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : &it->second;
}

// Concatenates text nodes depth-first in child order; an unknown id gives an empty string.
std::string HeadlessDocument::text_content(NodeId id) const {
    const DocNode* n = node(id);
    if (n == nullptr) return {};
    if (n->is_text) return n->text;
    std::string out;
    for (NodeId child : n->children) out += text_content(child);
    return out;
}

std::optional<std::string> HeadlessDocument::attribute(NodeId id, std::string_view name) const {
    const DocNode* n = node(id);
    if (n == nullptr) return std::nullopt;
    for (const auto& [key, value] : n->attributes) {
        if (key == name) return value;
    }
    return std::nullopt;
}

std::optional<std::string> HeadlessDocument::property(NodeId id, std::string_view name) const {
    const DocNode* n = node(id);
    if (n == nullptr) return std::nullopt;
    for (const auto& [key, value] : n->properties) {
        if (key == name) return value;
    }
    return std::nullopt;
}

// Bypasses apply(): no counters, batches or errors; an unknown id or a text node is silently
// ignored.
void HeadlessDocument::set_property(NodeId id, std::string_view name, std::string value) {
    auto it = nodes_.find(id);
    if (it == nodes_.end() || it->second.is_text) return;
    auto& list = it->second.properties;
    auto found = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.first == name; });
    if (found != list.end()) {
        found->second = std::move(value);
    } else {
        list.emplace_back(std::string(name), std::move(value));
    }
}

// Children are pushed in reverse so the first one pops first, e.g. a div holding p and span yields
// div, p, span. Text nodes are skipped.
std::vector<NodeId> HeadlessDocument::descendants(NodeId root) const {
    std::vector<NodeId> out;
    std::vector<NodeId> stack;
    if (const DocNode* n = node(root)) stack.assign(n->children.rbegin(), n->children.rend());
    while (!stack.empty()) {
        NodeId id = stack.back();
        stack.pop_back();
        const DocNode& n = nodes_.at(id);
        if (n.is_text) continue;
        out.push_back(id);
        stack.insert(stack.end(), n.children.rbegin(), n.children.rend());
    }
    return out;
}

}  // namespace orvan::reactive
