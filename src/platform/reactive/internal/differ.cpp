/*
 * Walks an old and a new VNode tree together and appends patches to the runtime's patch list,
 * taking and releasing document ids in the node table as nodes appear and disappear. mount creates
 * subtrees, patch carries the old node's id, children or instance over to the new node, and
 * unmount releases ids and destroys instances. Child lists go through children or keyed_children,
 * which place nodes from last to first, using each placed node's first document id as the anchor
 * for the one before it. A new component's output is mounted by a nested Differ whose owner is
 * that instance.
 */
#include "platform/reactive/internal/differ.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "platform/reactive/errors.hpp"
#include "platform/reactive/internal/instance.hpp"
#include "platform/reactive/internal/node_table.hpp"
#include "platform/reactive/internal/runtime_core.hpp"

namespace orvan::reactive::detail {

namespace {

// Gives the copy its own pointer array, so claim can repoint a slot in the copy without changing
// the original's children.
Span<VNode*> copy_span(Arena& arena, Span<VNode*> from) {
    VNode** data = arena.array<VNode*>(from.size);
    std::copy(from.begin(), from.end(), data);
    return {data, from.size};
}

// A shallow copy for a second mount: ids, place and instance are cleared so the copy gets its own;
// its children are not copied here, since claim copies each one when it turns out to be mounted
// already.
VNode* copy_node(const VNode& node, Arena& arena) {
    VNode* copy = nullptr;
    switch (node.kind) {
        case Kind::Element: {
            auto* e = arena.make<VElement>(static_cast<const VElement&>(node));
            e->dom = 0;
            e->children = copy_span(arena, e->children);
            copy = e;
            break;
        }
        case Kind::Text: {
            auto* t = arena.make<VText>(static_cast<const VText&>(node));
            t->dom = 0;
            copy = t;
            break;
        }
        case Kind::Fragment: {
            auto* f = arena.make<VFragment>(static_cast<const VFragment&>(node));
            f->children = copy_span(arena, f->children);
            f->place = {};
            copy = f;
            break;
        }
        case Kind::Component: {
            auto* c = arena.make<VComponent>(static_cast<const VComponent&>(node));
            c->instance = nullptr;
            c->place = {};
            copy = c;
            break;
        }
    }
    // The copy is not yet claimed; claim marks it mounted right after.
    copy->mounted = false;
    return copy;
}

// Only fragments and components carry a place; for other kinds this does nothing.
void set_place(VNode* node, const Place& place) {
    if (node->kind == Kind::Fragment) static_cast<VFragment*>(node)->place = place;
    if (node->kind == Kind::Component) static_cast<VComponent*>(node)->place = place;
}

// Appends the top-level document ids of a subtree in order: an element or text gives itself, a
// fragment its children's ids, a component its output's ids.
void collect_dom(const VNode* node, std::vector<NodeId>& out) {
    if (node == nullptr) return;
    switch (node->kind) {
        case Kind::Element: out.push_back(static_cast<const VElement*>(node)->dom); break;
        case Kind::Text: out.push_back(static_cast<const VText*>(node)->dom); break;
        case Kind::Fragment:
            for (const VNode* child : static_cast<const VFragment*>(node)->children) collect_dom(child, out);
            break;
        case Kind::Component: collect_dom(static_cast<const VComponent*>(node)->instance->output, out); break;
    }
}

// Marks the positions in [begin, end) whose match is part of the longest
// increasing run of old indexes: those keep their place, the others move.
std::vector<char> stable_positions(const std::vector<std::int32_t>& match, std::uint32_t begin, std::uint32_t end) {
    // Positions outside [begin, end) and unmatched ones stay 1: matched ends never move, and
    // unmatched nodes are mounted instead.
    std::vector<char> stable(match.size(), 1);
    std::vector<std::uint32_t> tails;  // positions, by run length
    std::vector<std::int32_t> previous(match.size(), -1);
    for (std::uint32_t j = begin; j < end; ++j) {
        if (match[j] < 0) continue;
        stable[j] = 0;
        // tails holds, for each run length, the position whose old index ends such a run with the
        // smallest value, so those old indexes increase and a binary search applies.
        auto at = std::lower_bound(tails.begin(), tails.end(), match[j],
                                   [&](std::uint32_t pos, std::int32_t value) { return match[pos] < value; });
        // previous links a position to the one before it in its run, so the run can be rebuilt
        // backwards from its last position.
        if (at != tails.begin()) previous[j] = static_cast<std::int32_t>(*(at - 1));
        if (at == tails.end()) {
            tails.push_back(j);
        } else {
            *at = j;
        }
    }
    if (!tails.empty()) {
        // For matches 2, 0, 1 at positions 0 to 2, tails ends as positions 1 and 2; the walk back
        // marks those stable, and position 0 (old index 2) moves.
        for (std::int32_t j = static_cast<std::int32_t>(tails.back()); j >= 0; j = previous[j]) stable[j] = 1;
    }
    return stable;
}

}  // namespace

// Caches references to the runtime's patch list and node table for the emit helpers and id
// bookkeeping.
Differ::Differ(RuntimeCore& runtime, Instance* owner)
    : runtime_(runtime), out_(runtime.patches()), nodes_(runtime.nodes()), owner_(owner) {}

// Two nulls match, a null and a node do not; kind and key presence must agree, keys must be equal
// when present, and elements compare tags and components their type tables.
bool Differ::same_identity(const VNode* a, const VNode* b) {
    if (a == nullptr || b == nullptr) return a == b;
    if (a->kind != b->kind || a->has_key != b->has_key) return false;
    if (a->has_key && a->key != b->key) return false;
    switch (a->kind) {
        case Kind::Element: return static_cast<const VElement*>(a)->tag == static_cast<const VElement*>(b)->tag;
        case Kind::Component: return static_cast<const VComponent*>(a)->type == static_cast<const VComponent*>(b)->type;
        default: return true;
    }
}

// A fragment skips children that show nothing and returns the first id found; a component defers
// to its output.
NodeId Differ::first_dom(const VNode* node) {
    if (node == nullptr) return 0;
    switch (node->kind) {
        case Kind::Element: return static_cast<const VElement*>(node)->dom;
        case Kind::Text: return static_cast<const VText*>(node)->dom;
        case Kind::Fragment:
            for (const VNode* child : static_cast<const VFragment*>(node)->children) {
                if (NodeId id = first_dom(child)) return id;
            }
            return 0;
        case Kind::Component: return first_dom(static_cast<const VComponent*>(node)->instance->output);
    }
    return 0;
}

void Differ::emit(Patch::Op op, NodeId id, std::string_view name, std::string_view value) {
    Patch& p = out_.emplace_back();
    p.op = op;
    p.id = id;
    p.name.assign(name);
    p.value.assign(value);
}

void Differ::emit_insert(NodeId id, NodeId parent, NodeId before) {
    Patch& p = out_.emplace_back();
    p.op = Patch::Op::Insert;
    p.id = id;
    p.parent = parent;
    p.before = before;
}

// A node already mounted (the same node used twice, or one kept from an earlier render) is copied
// into the owner's arena and the slot repointed, so each mounted node has one id and one place;
// the root has no arena to copy into, so there it is fatal.
VNode* Differ::claim(VNode*& slot) {
    VNode* node = slot;
    if (node == nullptr) return nullptr;
    if (node->mounted) {
        if (owner_ == nullptr) fatal("a node of the root is mounted twice");
        node = copy_node(*node, owner_->arena);
        slot = node;
    }
    node->mounted = true;
    return node;
}

void Differ::mount(VNode*& slot, NodeId dom_parent, NodeId before, const Place& place) {
    VNode* node = claim(slot);
    if (node == nullptr) return;
    switch (node->kind) {
        case Kind::Text: {
            auto* t = static_cast<VText*>(node);
            // The element is created, given its attributes and filled with its children before its
            // own insert, so it enters the document complete; properties are set after the
            // children.
            t->dom = nodes_.allocate(t, dom_parent);
            emit(Patch::Op::CreateText, t->dom, {}, t->text);
            emit_insert(t->dom, dom_parent, before);
            return;
        }
        case Kind::Element: {
            auto* e = static_cast<VElement*>(node);
            e->dom = nodes_.allocate(e, dom_parent);
            emit(Patch::Op::CreateElement, e->dom, e->tag);
            for (const AttrItem& item : e->attrs) {
                if (item.role & kAttribute) emit(Patch::Op::SetAttribute, e->dom, item.name, item.value);
            }
            for (std::uint32_t i = 0; i < e->children.size; ++i) {
                // The element is new and empty, so children are mounted front to back with anchor
                // 0.
                mount(e->children[i], e->dom, 0, Place{e, i, nullptr});
            }
            if (e->has_properties) properties(*e);
            emit_insert(e->dom, dom_parent, before);
            return;
        }
        case Kind::Fragment: {
            auto* f = static_cast<VFragment*>(node);
            // A fragment has no document node: its children go into dom_parent, each before the
            // same anchor, which keeps their order.
            f->place = place;
            for (std::uint32_t i = 0; i < f->children.size; ++i) {
                mount(f->children[i], dom_parent, before, Place{f, i, nullptr});
            }
            return;
        }
        case Kind::Component: {
            auto* c = static_cast<VComponent*>(node);
            c->place = place;
            // The new instance gets this Differ's owner as its owner, and its output is mounted by
            // a Differ owned by the instance, so copies made by claim go to that instance's arena.
            Instance* instance = runtime_.create_instance(*c, owner_);
            Differ inner(runtime_, instance);
            inner.mount(instance->output, dom_parent, before, Place{nullptr, 0, instance});
            return;
        }
    }
}

void Differ::patch(VNode* old, VNode*& slot, NodeId dom_parent, NodeId end_anchor, const Place& place) {
    if (slot == old) {
        // The very node of the last render (handed down unchanged).
        if (old != nullptr) set_place(old, place);
        return;
    }
    // Not null: same_identity pairs a null only with a null, and a null pair returned above
    // because both slots are equal.
    VNode* node = claim(slot);
    switch (node->kind) {
        case Kind::Text: {
            auto* o = static_cast<VText*>(old);
            auto* t = static_cast<VText*>(node);
            t->dom = o->dom;
            // The id now maps to the new node, as the old node belongs to the previous render.
            nodes_.set_node(t->dom, t);
            if (o->text != t->text) emit(Patch::Op::SetText, t->dom, {}, t->text);
            return;
        }
        case Kind::Element: {
            auto* o = static_cast<VElement*>(old);
            auto* e = static_cast<VElement*>(node);
            e->dom = o->dom;
            nodes_.set_node(e->dom, e);
            attributes(e->dom, o->attrs, e->attrs);
            // Element children are diffed inside the element, with anchor 0.
            children(o->children, e->children, e->dom, 0, e);
            if (e->has_properties) properties(*e);
            return;
        }
        case Kind::Fragment: {
            auto* f = static_cast<VFragment*>(node);
            f->place = place;
            // A fragment's children are diffed in the parent's document node, before the anchor
            // that follows the fragment.
            children(static_cast<VFragment*>(old)->children, f->children, dom_parent, end_anchor, f);
            return;
        }
        case Kind::Component: {
            auto* c = static_cast<VComponent*>(node);
            Instance* instance = static_cast<VComponent*>(old)->instance;
            c->place = place;
            c->instance = instance;
            instance->vnode = c;
            // The instance and its props object survive; assign overwrites them in place only when
            // they differ, and the component renders again only when its props changed or it was
            // marked dirty, after being taken from the dirty set.
            bool changed = !c->type->equal(instance->props, c->props);
            if (changed) c->type->assign(instance->props, c->props);
            if (changed || instance->dirty) {
                runtime_.take_from_dirty(*instance);
                runtime_.render_instance(*instance, dom_parent, end_anchor);
            }
            return;
        }
    }
}

// Only the topmost removed node gets a Remove patch; element descendants pass false. Fragments
// pass the flag on, as they have no node of their own, and a component unmounts its output before
// its instance is destroyed.
void Differ::unmount(VNode* old, bool remove_from_document) {
    if (old == nullptr) return;
    switch (old->kind) {
        case Kind::Text: {
            NodeId dom = static_cast<VText*>(old)->dom;
            if (remove_from_document) emit(Patch::Op::Remove, dom);
            nodes_.release(dom);
            return;
        }
        case Kind::Element: {
            auto* e = static_cast<VElement*>(old);
            if (remove_from_document) emit(Patch::Op::Remove, e->dom);
            for (VNode* child : e->children) unmount(child, false);
            nodes_.release(e->dom);
            return;
        }
        case Kind::Fragment:
            for (VNode* child : static_cast<VFragment*>(old)->children) unmount(child, remove_from_document);
            return;
        case Kind::Component: {
            Instance* instance = static_cast<VComponent*>(old)->instance;
            unmount(instance->output, remove_from_document);
            runtime_.destroy_instance(instance);
            return;
        }
    }
}

void Differ::children(Span<VNode*> olds, Span<VNode*> nows, NodeId dom_parent, NodeId end_anchor,
                      VNode* container) {
    // Any key on either side switches the whole list to keyed matching.
    bool keyed = false;
    for (const VNode* n : olds) keyed = keyed || (n != nullptr && n->has_key);
    for (const VNode* n : nows) keyed = keyed || (n != nullptr && n->has_key);
    if (keyed) {
        keyed_children(olds, nows, dom_parent, end_anchor, container);
        return;
    }
    const std::uint32_t m = olds.size;
    const std::uint32_t n = nows.size;
    // Unkeyed: position i pairs with position i; mismatches and surplus old nodes are removed
    // before anything is placed.
    for (std::uint32_t i = 0; i < m; ++i) {
        if (i >= n || !same_identity(olds[i], nows[i])) unmount(olds[i], true);
    }
    // next is the id to insert before: with new children a, b, b goes before end_anchor and a
    // before b's first node; a child that shows nothing leaves next unchanged.
    NodeId next = end_anchor;
    for (std::uint32_t i = n; i-- > 0;) {
        Place place{container, i, nullptr};
        if (i < m && same_identity(olds[i], nows[i])) {
            patch(olds[i], nows[i], dom_parent, next, place);
        } else {
            mount(nows[i], dom_parent, next, place);
        }
        if (NodeId first = first_dom(nows[i])) next = first;
    }
}

void Differ::keyed_children(Span<VNode*> olds, Span<VNode*> nows, NodeId dom_parent, NodeId end_anchor,
                            VNode* container) {
    const std::uint32_t m = olds.size;
    const std::uint32_t n = nows.size;
    // match[j] is the old index reused at new position j, or -1 to mount; used marks old nodes
    // taken, so each is matched at most once.
    std::vector<std::int32_t> match(n, -1);
    std::vector<char> used(m, 0);

    // Unchanged ends first, then the middle by key (unkeyed ones in order).
    std::uint32_t start = 0;
    while (start < m && start < n && same_identity(olds[start], nows[start])) {
        match[start] = static_cast<std::int32_t>(start);
        used[start] = 1;
        ++start;
    }
    std::uint32_t old_end = m;
    std::uint32_t new_end = n;
    // The common suffix, shrinking both ends together after the common prefix.
    while (old_end > start && new_end > start && same_identity(olds[old_end - 1], nows[new_end - 1])) {
        --old_end;
        --new_end;
        match[new_end] = static_cast<std::int32_t>(old_end);
        used[old_end] = 1;
    }
    std::unordered_map<std::string_view, std::uint32_t> by_key;
    std::vector<std::uint32_t> unkeyed;
    for (std::uint32_t i = start; i < old_end; ++i) {
        const VNode* o = olds[i];
        if (o != nullptr && o->has_key) {
            // try_emplace keeps the first old node of a duplicate key; the later old one is never
            // matched and is removed, and a second new node with that key finds it used and is
            // mounted.
            by_key.try_emplace(o->key, i);
        } else {
            unkeyed.push_back(i);
        }
    }
    std::size_t next_unkeyed = 0;
    for (std::uint32_t j = start; j < new_end; ++j) {
        const VNode* v = nows[j];
        std::int32_t found = -1;
        if (v != nullptr && v->has_key) {
            auto it = by_key.find(v->key);
            if (it != by_key.end()) found = static_cast<std::int32_t>(it->second);
        } else if (next_unkeyed < unkeyed.size()) {
            found = static_cast<std::int32_t>(unkeyed[next_unkeyed++]);
        }
        // A key hit of another kind, tag or type is not matched: the old node is removed and the
        // new one mounted.
        if (found >= 0 && !used[found] && same_identity(olds[found], v)) {
            match[j] = found;
            used[found] = 1;
        }
    }

    // Every old node left unused is removed from the document.
    for (std::uint32_t i = 0; i < m; ++i) {
        if (!used[i]) unmount(olds[i], true);
    }
    std::vector<char> stable = stable_positions(match, start, new_end);
    NodeId next = end_anchor;
    for (std::uint32_t j = n; j-- > 0;) {
        Place place{container, j, nullptr};
        if (match[j] >= 0) {
            patch(olds[match[j]], nows[j], dom_parent, next, place);
            // A moved node is patched first, then reinserted before next; because placement runs
            // backwards, next is already in its final position.
            if (!stable[j]) move_before(nows[j], dom_parent, next);
        } else {
            mount(nows[j], dom_parent, next, place);
        }
        if (NodeId first = first_dom(nows[j])) next = first;
    }
}

// A fragment or component may own several top-level nodes; inserting each before the same anchor
// in order keeps their order.
void Differ::move_before(const VNode* node, NodeId dom_parent, NodeId before) {
    std::vector<NodeId> ids;
    collect_dom(node, ids);
    for (NodeId id : ids) emit_insert(id, dom_parent, before);
}

void Differ::attributes(NodeId dom, Span<AttrItem> olds, Span<AttrItem> nows) {
    // Usually the same names in the same order: compare the values.
    std::uint32_t i = 0;
    std::uint32_t j = 0;
    // While names line up, only changed values are set; items that are properties only are skipped
    // on both sides.
    for (;;) {
        while (i < olds.size && !(olds[i].role & kAttribute)) ++i;
        while (j < nows.size && !(nows[j].role & kAttribute)) ++j;
        bool more_old = i < olds.size;
        bool more_new = j < nows.size;
        if (!more_old && !more_new) return;
        // A different count or name ends the fast path at the first difference.
        if (more_old != more_new || olds[i].name != nows[j].name) break;
        if (olds[i].value != nows[j].value) emit(Patch::Op::SetAttribute, dom, nows[j].name, nows[j].value);
        ++i;
        ++j;
    }

    // The names differ from here on. The document keeps attributes in the
    // order they were first set, so to end in the new order: remove the
    // dropped ones, keep the run of survivors already in order, and set the
    // rest again at the end.
    std::vector<const AttrItem*> rest_old;
    std::vector<const AttrItem*> rest_new;
    for (; i < olds.size; ++i) {
        if (olds[i].role & kAttribute) rest_old.push_back(&olds[i]);
    }
    for (; j < nows.size; ++j) {
        if (nows[j].role & kAttribute) rest_new.push_back(&nows[j]);
    }
    auto in_new = [&](std::string_view name) {
        return std::any_of(rest_new.begin(), rest_new.end(), [&](const AttrItem* a) { return a->name == name; });
    };
    std::vector<const AttrItem*> survivors;
    for (const AttrItem* a : rest_old) {
        if (in_new(a->name)) {
            survivors.push_back(a);
        } else {
            emit(Patch::Op::RemoveAttribute, dom, a->name);
        }
    }
    // With old rest a, b, c and new rest c, a, d: b is removed, survivors are a, c; the prefix
    // stops at once as a differs from c, so a and c are removed and c, a, d set again in that
    // order.
    std::size_t k = 0;
    while (k < survivors.size() && k < rest_new.size() && survivors[k]->name == rest_new[k]->name) {
        if (survivors[k]->value != rest_new[k]->value) {
            emit(Patch::Op::SetAttribute, dom, rest_new[k]->name, rest_new[k]->value);
        }
        ++k;
    }
    for (std::size_t r = k; r < survivors.size(); ++r) emit(Patch::Op::RemoveAttribute, dom, survivors[r]->name);
    for (std::size_t r = k; r < rest_new.size(); ++r) {
        emit(Patch::Op::SetAttribute, dom, rest_new[r]->name, rest_new[r]->value);
    }
}

// Every property is sent again on each mount and each patch of the element, not only when its
// value changed.
void Differ::properties(const VElement& element) {
    for (const AttrItem& item : element.attrs) {
        if (item.role & kProperty) emit(Patch::Op::SetProperty, element.dom, item.name, item.value);
    }
}

}  // namespace orvan::reactive::detail
