// The runtime behind Runtime: mounting, render passes, event dispatch.
//
// A pass renders the dirty components (shallowest first; a parent's render
// also renders the children whose properties changed), starts the resources
// and tasks that wait to start, repeats until nothing is left, and hands the
// patches of the whole pass to the host in one apply().
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/reactive/host.hpp"
#include "platform/reactive/internal/instance.hpp"
#include "platform/reactive/internal/node_table.hpp"
#include "platform/reactive/internal/vnode.hpp"
#include "platform/reactive/node.hpp"

namespace orvan::reactive::detail {

class ResourceBase;

// The root function as a component, so its hooks have somewhere to live.
struct RootComponent {
    std::function<Node()> render_root;
    Node render() const { return render_root(); }
    bool operator==(const RootComponent&) const { return true; }
};

class RuntimeCore {
public:
    RuntimeCore(Host& host, std::function<Node()> root);
    ~RuntimeCore();
    RuntimeCore(const RuntimeCore&) = delete;
    RuntimeCore& operator=(const RuntimeCore&) = delete;

    void mount();
    void dispatch(const HostEvent& event);
    PatchList current_document() const;

    void mark_dirty(Instance& instance);
    void take_from_dirty(Instance& instance);
    void schedule_resource(ResourceBase& resource);
    void defer_task_start(Instance& instance);
    void start_task(Instance& instance, SpawnedTask& task);

    NodeTable& nodes() { return nodes_; }
    PatchList& patches() { return patches_; }

    // First render of a new component; its output is not mounted yet.
    Instance* create_instance(VComponent& node, Instance* parent);
    // Renders again and patches the document under `dom_parent`, where the
    // component's nodes end before `end_anchor` (0: at the end).
    void render_instance(Instance& instance, NodeId dom_parent, NodeId end_anchor);
    // For an instance whose output was unmounted already.
    void destroy_instance(Instance* instance);

private:
    void post_pass();
    void run_pass();
    void settle();
    VNode* call_render(Instance& instance);
    // The document parent of a component and the first node after it.
    std::pair<NodeId, NodeId> locate(const Instance& instance) const;

    Host& host_;
    RootComponent root_props_;
    VComponent root_node_;
    bool mounted_ = false;
    NodeTable nodes_;
    PatchList patches_;
    std::vector<Instance*> dirty_;
    std::vector<std::weak_ptr<ResourceBase>> resources_;
    std::vector<Instance*> starts_;
    bool in_pass_ = false;
    bool pass_posted_ = false;
    // Posted passes hold a weak reference: none runs after the runtime is gone.
    std::shared_ptr<RuntimeCore*> alive_;
};

}  // namespace orvan::reactive::detail
