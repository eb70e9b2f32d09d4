/*
 * Runs the reactive tree. Mounting renders the root component. After that, changes mark instances
 * dirty, queue resources or defer task starts, and each of these posts a pass to the main executor
 * unless one is running or already posted. A pass (settle) renders dirty instances shallowest
 * first, diffing each new tree against the old one into the patch list. It then reruns queued
 * resources and starts pending tasks, repeating until a round finds nothing, and hands all patches
 * to the host in one batch. Host events are bubbled from target to root through the node table.
 */
#include "platform/reactive/internal/runtime_core.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>

#include "platform/async/executor.hpp"
#include "platform/reactive/errors.hpp"
#include "platform/reactive/event.hpp"
#include "platform/reactive/internal/differ.hpp"
#include "platform/reactive/internal/frame.hpp"
#include "platform/reactive/internal/link_target.hpp"
#include "platform/reactive/internal/resource_state.hpp"
#include "platform/reactive/internal/type_name.hpp"

namespace orvan::reactive::detail {

namespace {

// A pass whose renders keep making more work is a loop in the program.
constexpr int kMaxRounds = 100;

// Only fragments and components carry a Place; any node that is not a fragment is read as a
// component.
const Place& place_of(const VNode* node) {
    if (node->kind == Kind::Fragment) return static_cast<const VFragment*>(node)->place;
    return static_cast<const VComponent*>(node)->place;
}

// Any node that is not an element is read as a fragment, so this must be given the parent of a
// Place.
Span<VNode*> children_of(const VNode* node) {
    if (node->kind == Kind::Element) return static_cast<const VElement*>(node)->children;
    return static_cast<const VFragment*>(node)->children;
}

// The patches of a mount (Differ::mount's order) for a subtree already in
// the document, under the ids it holds.
void replay(const VNode* node, NodeId dom_parent, PatchList& out) {
    // A component whose render returned the empty placeholder has a null output and emits nothing.
    if (node == nullptr) return;
    switch (node->kind) {
        case Kind::Text: {
            const auto* t = static_cast<const VText*>(node);
            out.push_back({.op = Patch::Op::CreateText, .id = t->dom, .value = std::string(t->text)});
            out.push_back({.op = Patch::Op::Insert, .id = t->dom, .parent = dom_parent});
            return;
        }
        case Kind::Element: {
            const auto* e = static_cast<const VElement*>(node);
            out.push_back({.op = Patch::Op::CreateElement, .id = e->dom, .name = std::string(e->tag)});
            for (const AttrItem& item : e->attrs) {
                if (item.role & kAttribute) {
                    out.push_back({.op = Patch::Op::SetAttribute, .id = e->dom, .name = std::string(item.name),
                                   .value = std::string(item.value)});
                }
            }
            // Children go in after the attributes and before the properties and the element's own
            // Insert, so a subtree is built before it is attached.
            for (const VNode* child : e->children) replay(child, e->dom, out);
            for (const AttrItem& item : e->attrs) {
                if (e->has_properties && (item.role & kProperty)) {
                    out.push_back({.op = Patch::Op::SetProperty, .id = e->dom, .name = std::string(item.name),
                                   .value = std::string(item.value)});
                }
            }
            out.push_back({.op = Patch::Op::Insert, .id = e->dom, .parent = dom_parent});
            return;
        }
        // A fragment has no document node of its own, so its children insert straight into the
        // enclosing parent.
        case Kind::Fragment:
            for (const VNode* child : static_cast<const VFragment*>(node)->children) replay(child, dom_parent, out);
            return;
        case Kind::Component:
            replay(static_cast<const VComponent*>(node)->instance->output, dom_parent, out);
            return;
    }
}

}  // namespace

void Instance::on_source_changed() {
    // A dying instance ignores signal changes, so nothing being destroyed re-enters the dirty
    // list.
    if (!dying) runtime.mark_dirty(*this);
}

RuntimeCore::RuntimeCore(Host& host, std::function<Node()> root)
    : host_(host), root_props_{std::move(root)}, alive_(std::make_shared<RuntimeCore*>(this)) {
    root_node_.type = component_type<RootComponent>();
    root_node_.props = &root_props_;
}

RuntimeCore::~RuntimeCore() {
    // Resetting alive_ first makes any pass already posted find the runtime gone.
    alive_.reset();
    if (mounted_) {
        in_pass_ = true;  // nothing posts a pass from here on
        Differ(*this, nullptr).unmount(&root_node_, false);
    }
}

void RuntimeCore::mount() {
    if (mounted_) fatal("Runtime::mount() was called twice");
    mounted_ = true;
    // The mount runs as a pass: work queued by its renders is not posted but drained by settle(),
    // which then sends the first patches.
    in_pass_ = true;
    VNode* slot = &root_node_;
    Differ(*this, nullptr).mount(slot, kMountRoot, 0, Place{});
    settle();
}

PatchList RuntimeCore::current_document() const {
    if (in_pass_) fatal("Runtime::current_document() was called during a render pass");
    PatchList out;
    // Replays the mounted tree as the patches that would create it from scratch, under the ids it
    // already holds; before mount the list is empty.
    if (mounted_) replay(&root_node_, kMountRoot, out);
    return out;
}

Instance* RuntimeCore::create_instance(VComponent& node, Instance* parent) {
    // The instance takes its properties through the type's adopt, and destroy_instance later frees
    // them with the type's destroy.
    auto* instance = new Instance(*this, node.type, node.type->adopt(node.props), parent);
    instance->vnode = &node;
    node.instance = instance;
    instance->output = call_render(*instance);
    return instance;
}

VNode* RuntimeCore::call_render(Instance& instance) {
    // Sources are cleared first so that only what this render reads subscribes the instance.
    instance.clear_sources();
    instance.hook_index = 0;
    Node output;
    {
        FrameScope scope(Frame{this, &instance, &instance, &instance.arena, true});
        output = instance.type->render(instance.props);
    }
    // Hooks are matched to slots by call order. A render that calls 2 hooks where the previous one
    // created 3 stops here with a fatal error.
    if (instance.hook_index != instance.hooks.size()) {
        fatal(fmt::format("{} called {} hooks in this render and {} in the one before: hooks must run in the "
                          "same order at every render",
                          type_name(instance.type->info), instance.hook_index, instance.hooks.size()));
    }
    instance.rendered = true;
    return output.raw();
}

void RuntimeCore::render_instance(Instance& instance, NodeId dom_parent, NodeId end_anchor) {
    // The new tree goes into the spare arena; the old one stays readable
    // until the diff is done.
    std::swap(instance.arena, instance.spare);
    VNode* old = instance.output;
    instance.output = call_render(instance);
    Differ differ(*this, &instance);
    const Place root{nullptr, 0, &instance};
    // With the same identity, the old root is updated in place. Otherwise the old tree leaves the
    // document and the new one mounts at the same spot, before end_anchor.
    if (Differ::same_identity(old, instance.output)) {
        differ.patch(old, instance.output, dom_parent, end_anchor, root);
    } else {
        differ.unmount(old, true);
        differ.mount(instance.output, dom_parent, end_anchor, root);
    }
    // Nothing points into the previous tree after the diff, so its arena is cleared and becomes
    // the spare for the next render.
    instance.spare.reset();
}

void RuntimeCore::destroy_instance(Instance* instance) {
    // Marked dying first, so a signal that fires during teardown cannot queue it again.
    instance->dying = true;
    instance->clear_sources();
    take_from_dirty(*instance);
    if (instance->start_pending) std::erase(starts_, instance);
    // Dropping the tasks destroys their frames, which cancels what they wait on.
    while (!instance->tasks.empty()) instance->tasks.pop_back();
    while (!instance->hooks.empty()) instance->hooks.pop_back();
    instance->contexts.clear();
    instance->type->destroy(instance->props);
    delete instance;
}

void RuntimeCore::mark_dirty(Instance& instance) {
    // The dirty flag keeps each instance in dirty_ at most once.
    if (instance.dying || instance.dirty) return;
    instance.dirty = true;
    dirty_.push_back(&instance);
    // Inside a pass this posts nothing; settle() picks up the new entry in its current loop.
    post_pass();
}

void RuntimeCore::take_from_dirty(Instance& instance) {
    if (!instance.dirty) return;
    instance.dirty = false;
    std::erase(dirty_, &instance);
}

void RuntimeCore::schedule_resource(ResourceBase& resource) {
    if (resource.queued) return;
    resource.queued = true;
    // Only a weak reference is queued, so a resource destroyed before the pass is skipped there.
    resources_.push_back(resource.weak_from_this());
    post_pass();
}

void RuntimeCore::defer_task_start(Instance& instance) {
    // starts_ holds each instance once, but every call still asks for a pass.
    if (!instance.start_pending) {
        instance.start_pending = true;
        starts_.push_back(&instance);
    }
    post_pass();
}

void RuntimeCore::start_task(Instance& instance, SpawnedTask& task) {
    task.started = true;
    // The frame names the instance as owner with no observer or arena, so spawn() during the
    // task's first steps belongs to the instance.
    FrameScope scope(Frame{this, &instance, nullptr, nullptr, false});
    task.task.start();
}

void RuntimeCore::post_pass() {
    // At most one pass is posted at a time, and none while one runs.
    if (in_pass_ || pass_posted_) return;
    pass_posted_ = true;
    async::main_executor().post([alive = std::weak_ptr<RuntimeCore*>(alive_)] {
        if (auto self = alive.lock()) (*self)->run_pass();
    });
}

void RuntimeCore::run_pass() {
    // Cleared before settling, so work that arrives after this point can post the next pass.
    pass_posted_ = false;
    in_pass_ = true;
    settle();
}

void RuntimeCore::settle() {
    for (int round = 0;; ++round) {
        // After 100 rounds the error is reported and the loop stops; the patches gathered so far
        // are still applied.
        if (round == kMaxRounds) {
            report_error(fmt::format("rendering did not settle after {} rounds: a render or loader keeps writing "
                                     "state that it reads",
                                     kMaxRounds));
            break;
        }
        bool worked = false;
        while (!dirty_.empty()) {
            worked = true;
            // With dirty_ holding C (depth 2), A (depth 1) and B (depth 1), A is taken first,
            // because ties keep list order. The search is repeated each time because renders can
            // add or remove entries.
            auto shallowest = std::min_element(dirty_.begin(), dirty_.end(),
                                               [](const Instance* a, const Instance* b) { return a->depth < b->depth; });
            Instance* instance = *shallowest;
            dirty_.erase(shallowest);
            instance->dirty = false;
            // The location is computed only now, after shallower renders have rebuilt the tree
            // around this instance.
            auto [parent, anchor] = locate(*instance);
            render_instance(*instance, parent, anchor);
        }
        if (!resources_.empty()) {
            worked = true;
            // Resources are taken as a batch, so ones scheduled while these run wait for the next
            // round.
            auto waiting = std::move(resources_);
            resources_.clear();
            for (auto& weak : waiting) {
                auto resource = weak.lock();
                if (!resource) continue;
                // The queued flag is cleared before running, so a change during the run can queue
                // the resource again.
                resource->queued = false;
                if (!resource->stopped()) resource->run();
            }
        }
        if (!starts_.empty()) {
            worked = true;
            auto waiting = std::move(starts_);
            starts_.clear();
            for (Instance* instance : waiting) {
                instance->start_pending = false;
                // Tasks not started are never finished, so nothing erases
                // them while others start.
                std::vector<SpawnedTask*> pending;
                // Pointers are collected first because starting a task can add to instance->tasks,
                // which would invalidate an iterator over it.
                for (auto& task : instance->tasks) {
                    if (!task->started) pending.push_back(task.get());
                }
                for (SpawnedTask* task : pending) start_task(*instance, *task);
            }
        }
        // A round that found all three lists empty ends the pass.
        if (!worked) break;
    }
    // in_pass_ drops before apply, so a pass requested while the host applies patches is posted
    // rather than ignored.
    in_pass_ = false;
    if (!patches_.empty()) {
        PatchList batch = std::move(patches_);
        patches_.clear();
        host_.apply(batch);
    }
}

std::pair<NodeId, NodeId> RuntimeCore::locate(const Instance& instance) const {
    // Walks up through each Place: past fragment parents and component roots, until it reaches an
    // element parent. The first later sibling with a document node, found at the lowest level,
    // becomes the anchor. For example, with this component in fragment F as [X, this, Y], where
    // Y's first node is 42 and F sits in element 7, the result is {7, 42}; with no such sibling
    // anywhere the anchor stays 0, meaning the end.
    NodeId anchor = 0;
    bool anchored = false;
    const VNode* at = instance.vnode;
    for (;;) {
        const Place& place = place_of(at);
        if (place.parent == nullptr) {
            // Past the root component's output the node sits directly under the mount root.
            if (place.container == nullptr) return {kMountRoot, anchor};
            at = place.container->vnode;
            continue;
        }
        if (!anchored) {
            Span<VNode*> siblings = children_of(place.parent);
            for (std::uint32_t k = place.index + 1; k < siblings.size; ++k) {
                // Siblings whose first_dom is 0 put nothing in the document and are skipped.
                if (NodeId first = Differ::first_dom(siblings[k])) {
                    anchor = first;
                    anchored = true;
                    break;
                }
            }
        }
        if (place.parent->kind == Kind::Element) return {static_cast<const VElement*>(place.parent)->dom, anchor};
        at = place.parent;
    }
}

void RuntimeCore::dispatch(const HostEvent& host_event) {
    // A target id from a removed node, or from a slot reused under a new generation, is dropped
    // before any listener runs.
    if (nodes_.find(host_event.target) == nullptr) {
        spdlog::debug("{} event for node {}, which is gone", host_event.type, host_event.target);
        return;
    }
    Event event(host_event);
    const bool click = host_event.type == "click";
    bool handled = false;
    bool passed_link = false;
    std::string external;
    // Bubbles through parent ids. Text entries are passed over, and the walk stops at a vanished
    // entry or when propagation is stopped.
    for (NodeId at = host_event.target; at != kMountRoot;) {
        const NodeTable::Entry* entry = nodes_.find(at);
        if (entry == nullptr) break;
        const NodeId parent = entry->parent;
        if (entry->node->kind == Kind::Element) {
            const auto* element = static_cast<const VElement*>(entry->node);
            for (const Listener* listener : element->listeners) {
                if (listener->type != host_event.type) continue;
                // Declines are reset per listener, so handled becomes true once any one listener
                // does not decline.
                event.reset_declined();
                {
                    FrameScope scope(Frame{this, listener->owner, nullptr, nullptr, false});
                    listener->invoke(listener->closure, event);
                }
                handled = handled || !event.declined();
            }
            // The nearest link decides: listeners on it or below it handle the click.
            if (click && !passed_link && element->tag == "a") {
                passed_link = true;
                if (!handled) external = link_target(*element);
            }
        }
        // Checked after this node's link logic, so a link whose own listener stops propagation
        // still decides for that click.
        if (event.propagation_stopped()) break;
        at = parent;
    }
    // The address opens once, after bubbling ends.
    if (!external.empty()) host_.open_external(external);
}

}  // namespace orvan::reactive::detail
