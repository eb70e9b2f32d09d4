// One mounted component: its properties, hook slots, provided contexts,
// spawned tasks and the element tree of its last render.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/async/task.hpp"
#include "platform/reactive/internal/arena.hpp"
#include "platform/reactive/internal/cell.hpp"
#include "platform/reactive/internal/component_type.hpp"
#include "platform/reactive/internal/vnode.hpp"

namespace orvan::reactive::detail {

class RuntimeCore;

// The storage of one hook call site.
struct HookSlot {
    virtual ~HookSlot() = default;
};

struct SpawnedTask {
    virtual ~SpawnedTask() = default;
    async::Task<void> task;
    bool started = false;
};

class Instance final : public Observer {
public:
    Instance(RuntimeCore& runtime, const ComponentType* type, void* props, Instance* parent)
        : runtime(runtime), type(type), props(props), parent(parent), depth(parent ? parent->depth + 1 : 0) {}
    ~Instance() override = default;

    void on_source_changed() override;

    RuntimeCore& runtime;
    const ComponentType* type;
    void* props;  // owned; type->destroy frees it
    Instance* parent;
    std::uint32_t depth;

    VComponent* vnode = nullptr;  // this component's node in its parent's tree
    VNode* output = nullptr;      // root of the last render's tree (in `arena`)
    Arena arena;                  // the last render's tree
    Arena spare;                  // the one before, reused for the next render

    std::vector<std::unique_ptr<HookSlot>> hooks;
    std::size_t hook_index = 0;
    bool rendered = false;

    // Provided contexts: (type key, value).
    std::vector<std::pair<const void*, const void*>> contexts;
    std::vector<std::unique_ptr<SpawnedTask>> tasks;

    bool dirty = false;          // waits in the runtime's render list
    bool start_pending = false;  // has spawned tasks that start after the render
    bool dying = false;
};

}  // namespace orvan::reactive::detail
