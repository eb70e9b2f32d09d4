/*
 * Holds the out-of-line parts of hooks. These are fatal reports for a broken hook order or a
 * missing context, and the adoption of spawned tasks by the current frame's instance.
 */
#include "platform/reactive/hooks.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "platform/reactive/errors.hpp"
#include "platform/reactive/internal/runtime_core.hpp"
#include "platform/reactive/internal/type_name.hpp"

namespace orvan::reactive {

namespace detail {

void hook_order_broken(const Instance& instance, const char* hook, std::size_t index) {
    // The slot is reported counting from 1, so index 0 reads as hook 1.
    fatal(fmt::format("{}: hook {} ({}) differs from the last render: hooks must run in the same order at every "
                      "render",
                      type_name(instance.type->info), index + 1, hook));
}

void missing_context(const std::type_info& wanted) {
    const Instance* self = current_frame().instance;
    fatal(fmt::format("use_context: no {} is provided above {}", type_name(wanted),
                      self != nullptr ? type_name(self->type->info) : std::string("this code")));
}

void adopt_task(std::unique_ptr<SpawnedTask> task) {
    const Frame& frame = current_frame();
    if (frame.instance == nullptr || frame.runtime == nullptr) {
        fatal("spawn can only be called while a component renders or handles an event");
    }
    Instance& owner = *frame.instance;
    // Removing tasks that started and finished keeps the list from growing with every spawn.
    std::erase_if(owner.tasks, [](const auto& t) { return t->started && t->task.done(); });
    // The reference is taken before the move; the object it names stays at the same address inside
    // the vector.
    SpawnedTask& kept = *task;
    owner.tasks.push_back(std::move(task));
    // During a render the start is handed to the runtime to run later; from a handler the task
    // starts at once.
    if (frame.rendering) {
        frame.runtime->defer_task_start(owner);
    } else {
        frame.runtime->start_task(owner, kept);
    }
}

}  // namespace detail

void spawn(async::Task<void> task) {
    auto holder = std::make_unique<detail::SpawnedTask>();
    holder->task = std::move(task);
    detail::adopt_task(std::move(holder));
}

}  // namespace orvan::reactive
