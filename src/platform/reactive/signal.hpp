// Signal<T>: a copyable handle to one reactive state cell.
//
//   Signal<std::string> name = use_state("");
//   text(name.get())                      // in a render: subscribes this component
//   on_input([name](const Event& e) { name.set(e.value()); })
//   reload.update([](int& n) { ++n; })
//
// get() during a render subscribes the rendering component (during a
// resource's loader, the resource); peek() reads without subscribing. set()
// and update() re-render the subscribers, batched into one render pass on
// the main executor. Copies share the cell. Main thread only.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

#include "platform/reactive/internal/cell.hpp"

namespace orvan::reactive {

template <class T>
class Signal {
public:
    // A new cell holding `initial`. In components, use_state() makes the
    // cell once and hands back the same one at every render.
    explicit Signal(T initial) : state_(std::make_shared<State>(std::move(initial))) {}

    // The reference is valid until the next write.
    const T& get() const {
        state_->track();
        return state_->value;
    }
    const T& peek() const { return state_->value; }

    void set(T value) const {
        state_->value = std::move(value);
        state_->notify();
    }

    // `change` either edits the value in place (takes T&, returns nothing)
    // or returns the new value.
    template <class F>
    void update(F&& change) const {
        if constexpr (std::is_invocable_v<F&, T&> && std::is_void_v<std::invoke_result_t<F&, T&>>) {
            change(state_->value);
        } else {
            state_->value = change(std::as_const(state_->value));
        }
        state_->notify();
    }

    // The same cell.
    friend bool operator==(const Signal& a, const Signal& b) { return a.state_ == b.state_; }

private:
    struct State : detail::Cell {
        explicit State(T v) : value(std::move(v)) {}
        T value;
    };
    std::shared_ptr<State> state_;
};

}  // namespace orvan::reactive
