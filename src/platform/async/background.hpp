// Awaiting blocking work from a task: the work runs on a pool thread and the
// task resumes on the main thread with its result.
//
//   Task<Response> fetch() {
//       Response r = co_await in_background([](const std::atomic<bool>& cancelled) {
//           return blocking_call(cancelled);   // should give up once `cancelled` is set
//       });
//   }
//
// If the awaiting task is destroyed first, `cancelled` is set (so the work
// can stop early) and the result is dropped: nothing of it runs afterwards.
#pragma once

#include <atomic>
#include <coroutine>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/async/executor.hpp"
#include "platform/async/worker_pool.hpp"

namespace orvan::async {

template <class Work>
class [[nodiscard]] BackgroundAwaitable {
public:
    using Result = std::invoke_result_t<Work&, const std::atomic<bool>&>;

    explicit BackgroundAwaitable(Work work) : work_(std::move(work)) {}
    BackgroundAwaitable(BackgroundAwaitable&&) = default;
    BackgroundAwaitable(const BackgroundAwaitable&) = delete;
    ~BackgroundAwaitable() {
        if (shared_) shared_->cancelled.store(true, std::memory_order_relaxed);
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiting) {
        shared_ = std::make_shared<Shared>();
        shared_->waiting = waiting;
        Executor& executor = main_executor();
        executor.work_started();
        WorkerPool::shared().submit([shared = shared_, work = std::move(work_), &executor]() mutable {
            auto result = work(shared->cancelled);
            executor.post([shared, result = std::move(result), &executor]() mutable {
                executor.work_finished();
                // Set on the main thread when the waiting task was dropped.
                if (shared->cancelled.load(std::memory_order_relaxed)) return;
                shared->result.emplace(std::move(result));
                shared->waiting.resume();
            });
        });
    }

    Result await_resume() { return std::move(*shared_->result); }

private:
    struct Shared {
        std::atomic<bool> cancelled{false};
        std::optional<Result> result;
        std::coroutine_handle<> waiting;
    };
    Work work_;
    std::shared_ptr<Shared> shared_;
};

template <class Work>
BackgroundAwaitable<Work> in_background(Work work) {
    return BackgroundAwaitable<Work>(std::move(work));
}

}  // namespace orvan::async
