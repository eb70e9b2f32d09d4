// The state behind a Resource<T>: the loader of the latest render, the last
// result, and the load in flight.
//
// A load is a runner task that awaits the loader's task and stores its
// result. Signals read while the load starts (until its first suspension)
// subscribe the resource; when one changes, the load in flight is destroyed
// (its background work is cancelled and its result never lands) and a new
// one starts with the loader of the latest render.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/async/task.hpp"
#include "platform/reactive/internal/cell.hpp"

namespace orvan::reactive::detail {

class Instance;
class RuntimeCore;

class ResourceBase : public Observer, public std::enable_shared_from_this<ResourceBase> {
public:
    ResourceBase(RuntimeCore& runtime, Instance& owner) : runtime_(&runtime), owner_(&owner) {}
    ~ResourceBase() override = default;

    void on_source_changed() override { schedule(); }

    // Asks the runtime to (re)start the load in its next pass.
    void schedule();
    // Abandons the load in flight and starts a new one, tracking what it reads.
    void run();
    // For the owner's unmount: abandons the load; nothing runs again.
    void stop();
    bool stopped() const { return stopped_; }

    bool queued = false;  // waits in the runtime's list
    const std::shared_ptr<Cell>& value_cell() const { return value_cell_; }

protected:
    virtual void abandon() = 0;
    virtual void begin() = 0;
    std::shared_ptr<Cell> value_cell_ = std::make_shared<Cell>();

private:
    RuntimeCore* runtime_;
    Instance* owner_;
    bool stopped_ = false;
};

template <class T>
class ResourceState final : public ResourceBase {
public:
    using Loader = std::move_only_function<async::Task<T>()>;
    using ResourceBase::ResourceBase;

    std::shared_ptr<Loader> latest;
    std::optional<T> value;

private:
    // The loader is kept with its load: a coroutine lambda's captures live
    // in the lambda, which must outlive the task it made.
    struct Load {
        std::shared_ptr<Loader> loader;
        async::Task<void> runner;
    };

    void abandon() override { load_.reset(); }

    void begin() override {
        load_ = std::make_unique<Load>();
        load_->loader = latest;
        load_->runner = run_load(this, load_.get());
        load_->runner.start();
    }

    static async::Task<void> run_load(ResourceState* self, Load* load) {
        T result = co_await (*load->loader)();
        self->value = std::move(result);
        self->value_cell_->notify();
    }

    std::unique_ptr<Load> load_;
};

}  // namespace orvan::reactive::detail
