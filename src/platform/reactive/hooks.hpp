// Hooks: state a component keeps between renders.
//
//   Node render() const {
//       auto count = use_state(0);                            // Signal<int>, same cell at every render
//       auto note = use_state("");                            // Signal<std::string>
//       auto token = use_state([] { return load_token(); });  // Signal<std::optional<std::string>>
//       auto limit = use_state<std::int64_t>(100);            // the type given, not deduced
//       const AuthState& auth = provide_context<AuthState>([&] { return AuthState{token, account}; });
//       const AuthState& outer = use_context<AuthState>();   // nearest provider above
//       spawn([=]() -> Task<void> { co_await ...; count.set(1); });
//       ...
//   }
//
// Hooks run in a fixed order at every render: each call site keeps its slot
// by its place in that order. So call them only at the top of a render, and
// never
//   - under a condition (`if (loaded) use_state(...)`),
//   - in a loop, or in a function that builds one node per row (the one
//     given to map_nodes, a table's row function): it runs as many times as
//     there are rows,
//   - in the view function of a loaded value, which runs only once the data
//     is there,
//   - in an event handler or a task: they run outside the render (this one
//     is stopped at once).
// A render that calls another kind of hook in a slot, or another number of
// hooks than the render before, stops the program with a message naming the
// component; two hooks of the same kind and type swapping places go unseen.
// A component's cells, resources and tasks go when it unmounts; tasks still
// waiting are destroyed, which cancels their background work.
#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "platform/async/task.hpp"
#include "platform/reactive/internal/frame.hpp"
#include "platform/reactive/internal/instance.hpp"
#include "platform/reactive/signal.hpp"

namespace orvan::reactive {

namespace detail {

[[noreturn]] void hook_order_broken(const Instance& instance, const char* hook, std::size_t index);
[[noreturn]] void missing_context(const std::type_info& wanted);
void adopt_task(std::unique_ptr<SpawnedTask> task);

template <class S, class Make>
S& use_slot(const char* hook, Make&& make) {
    Instance& instance = rendering_instance(hook);
    const std::size_t index = instance.hook_index++;
    if (index < instance.hooks.size()) {
        auto* slot = dynamic_cast<S*>(instance.hooks[index].get());
        if (slot == nullptr) hook_order_broken(instance, hook, index);
        return *slot;
    }
    if (instance.rendered) hook_order_broken(instance, hook, index);
    std::unique_ptr<S> slot = make(instance);
    S& kept = *slot;
    instance.hooks.push_back(std::move(slot));
    return kept;
}

// A value given as itself, or as a function that makes it.
template <class T, class Init>
T make_initial(Init&& init) {
    if constexpr (std::is_invocable_v<Init&> && !std::is_convertible_v<Init, T>) {
        return std::invoke(init);
    } else {
        return T(std::forward<Init>(init));
    }
}

// What use_state(init) holds when no type is given: the value's own type,
// or the result type of a function given; texts as std::string.
template <class V>
using StoredText = std::conditional_t<std::is_same_v<V, const char*> || std::is_same_v<V, char*>, std::string, V>;

template <class Init>
auto deduced_state() {
    using Given = std::decay_t<Init>;
    if constexpr (std::is_invocable_v<Given&>) {
        return std::type_identity<StoredText<std::decay_t<std::invoke_result_t<Given&>>>>{};
    } else {
        return std::type_identity<StoredText<Given>>{};
    }
}

template <class T, class Init>
using StateType = std::conditional_t<std::is_void_v<T>, typename decltype(deduced_state<Init>())::type, T>;

template <class T>
struct StateSlot : HookSlot {
    explicit StateSlot(Signal<T> s) : signal(std::move(s)) {}
    Signal<T> signal;
};

template <class T>
struct ContextSlot : HookSlot {
    explicit ContextSlot(T v) : value(std::move(v)) {}
    T value;
};

template <class T>
const void* type_key() {
    static const char key = 0;
    return &key;
}

}  // namespace detail

// A state cell, made on the first render from `init` (a value, or a
// function called once), and the same cell at every later render. Its type
// is T when given, else that of `init` (see the examples above).
template <class T = void, class Init>
auto use_state(Init&& init) {
    using V = detail::StateType<T, Init>;
    static_assert(!std::is_void_v<V>, "use_state needs a value, or a function that returns one");
    auto& slot = detail::use_slot<detail::StateSlot<V>>("use_state", [&](detail::Instance&) {
        return std::make_unique<detail::StateSlot<V>>(Signal<V>(detail::make_initial<V>(std::forward<Init>(init))));
    });
    return slot.signal;
}

// Offers a T to every descendant. The value of the first render is kept and
// returned at every render.
template <class T, class Init>
const T& provide_context(Init&& init) {
    auto& slot = detail::use_slot<detail::ContextSlot<T>>("provide_context", [&](detail::Instance& instance) {
        auto made = std::make_unique<detail::ContextSlot<T>>(detail::make_initial<T>(std::forward<Init>(init)));
        instance.contexts.emplace_back(detail::type_key<T>(), &made->value);
        return made;
    });
    return slot.value;
}

// The T of the nearest provider above the current component, or nullptr.
template <class T>
const T* find_context() {
    const detail::Instance* self = detail::current_frame().instance;
    if (self == nullptr) return nullptr;
    for (const detail::Instance* at = self->parent; at != nullptr; at = at->parent) {
        for (auto it = at->contexts.rbegin(); it != at->contexts.rend(); ++it) {
            if (it->first == detail::type_key<T>()) return static_cast<const T*>(it->second);
        }
    }
    return nullptr;
}

// The T of the nearest provider above; none is a programming error (logged,
// then abort).
template <class T>
const T& use_context() {
    const T* found = find_context<T>();
    if (found == nullptr) detail::missing_context(typeid(T));
    return *found;
}

// Runs `task` as a task of the current component (from a render or an event
// handler): it starts now in a handler, after the render in a render, and is
// destroyed if the component unmounts first.
void spawn(async::Task<void> task);

// The same for a function that makes the task, kept alive with it: use this
// form for a coroutine lambda with captures, whose captures live in the
// lambda object.
//   spawn([=]() -> Task<void> { busy.set(true); ... });
template <class F>
    requires std::is_invocable_r_v<async::Task<void>, F&>
void spawn(F make) {
    struct Holder : detail::SpawnedTask {
        explicit Holder(F f) : make(std::move(f)) {}
        F make;
    };
    auto holder = std::make_unique<Holder>(std::move(make));
    holder->task = holder->make();
    detail::adopt_task(std::move(holder));
}

}  // namespace orvan::reactive
