// Resources: data a component loads asynchronously.
//
//   auto entries = use_resource([auth, reload]() -> Task<Result<std::vector<AuditEntry>>> {
//       reload.get();                                   // a new load when the counter changes
//       co_return co_await audit_list(auth.token.get().value_or(""));
//   });
//   if (entries.pending()) return Loading();
//   if (const auto* failure = entries.failure()) return ErrorBox(*failure);
//   const auto& list = *entries.data();
//
// The loader (a function returning Task<T>) runs when the component mounts,
// and again whenever a signal that it read while starting (until its first
// suspension) changes; the loader of the latest render is used. A load still
// waiting when a new one starts, or when the component unmounts, is
// destroyed: its background work is cancelled and its result never lands.
// value() is the last result (nullptr while the first load is pending); it
// stays while a new load runs. For a loader of std::expected<V, E>, data()
// and failure() read that result's two sides without unpacking it. Every
// reader subscribes the rendering component to the result.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

#include "platform/async/task.hpp"
#include "platform/reactive/hooks.hpp"
#include "platform/reactive/internal/resource_state.hpp"

namespace orvan::reactive {

namespace detail {
template <class T>
concept IsExpected = requires(const T& result) {
    result.has_value();
    *result;
    result.error();
};
}  // namespace detail

template <class T>
class Resource {
public:
    explicit Resource(std::shared_ptr<detail::ResourceState<T>> state) : state_(std::move(state)) {}

    // Valid until the next result lands.
    const T* value() const {
        state_->value_cell()->track();
        return state_->value ? &*state_->value : nullptr;
    }

    // No result has landed yet.
    bool pending() const { return value() == nullptr; }

    // The last result's value, or nullptr (none yet, or it failed).
    auto data() const
        requires detail::IsExpected<T>
    {
        const T* result = value();
        return result != nullptr && result->has_value() ? &**result : nullptr;
    }

    // The last result's failure, or nullptr (none yet, or it succeeded).
    auto failure() const
        requires detail::IsExpected<T>
    {
        const T* result = value();
        return result != nullptr && !result->has_value() ? &result->error() : nullptr;
    }

private:
    std::shared_ptr<detail::ResourceState<T>> state_;
};

namespace detail {

template <class>
struct TaskResult;
template <class T>
struct TaskResult<async::Task<T>> {
    using type = T;
};

template <class T>
struct ResourceSlot : HookSlot {
    explicit ResourceSlot(std::shared_ptr<ResourceState<T>> s) : state(std::move(s)) {}
    ~ResourceSlot() override { state->stop(); }
    std::shared_ptr<ResourceState<T>> state;
};

}  // namespace detail

template <class F>
auto use_resource(F loader) {
    using T = typename detail::TaskResult<std::invoke_result_t<F&>>::type;
    static_assert(!std::is_void_v<T>, "a resource's loader returns Task<T> with a value");
    auto& slot = detail::use_slot<detail::ResourceSlot<T>>("use_resource", [](detail::Instance& owner) {
        auto state = std::make_shared<detail::ResourceState<T>>(owner.runtime, owner);
        return std::make_unique<detail::ResourceSlot<T>>(std::move(state));
    });
    const bool first = !slot.state->latest;
    slot.state->latest = std::make_shared<typename detail::ResourceState<T>::Loader>(std::move(loader));
    if (first) slot.state->schedule();
    return Resource<T>(slot.state);
}

}  // namespace orvan::reactive
