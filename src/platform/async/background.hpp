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
// Work still queued in the pool at that point is not run at all.
//
// When the pool cannot start a single thread, the task resumes at once with
// `refused(description)`; the one-argument form has no such value to give and
// ends the process then, as an escaping error would.
//
//   co_await in_background(work, [](std::string why) { return Failure{why}; });
#pragma once

#include <atomic>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/async/executor.hpp"
#include "platform/async/worker_pool.hpp"

namespace orvan::async {

template <class Work, class Refused>
class [[nodiscard]] BackgroundAwaitable {
public:
    using Result = std::invoke_result_t<Work&, const std::atomic<bool>&>;
    static_assert(std::is_convertible_v<std::invoke_result_t<Refused&, std::string>, Result>);

    BackgroundAwaitable(Work work, Refused refused) : work_(std::move(work)), refused_(std::move(refused)) {}
    BackgroundAwaitable(BackgroundAwaitable&&) = default;
    BackgroundAwaitable(const BackgroundAwaitable&) = delete;
    ~BackgroundAwaitable() {
        if (shared_) shared_->cancelled.store(true, std::memory_order_relaxed);
    }

    bool await_ready() const noexcept { return false; }

    // False (resume at once) when the pool refused the work.
    bool await_suspend(std::coroutine_handle<> waiting) {
        shared_ = std::make_shared<Shared>();
        shared_->waiting = waiting;
        Executor& executor = main_executor();
        executor.work_started();
        auto accepted = WorkerPool::shared().submit([shared = shared_, work = std::move(work_), &executor]() mutable {
            // Dropped while queued: nobody waits for it any more.
            if (shared->cancelled.load(std::memory_order_relaxed)) {
                executor.post([&executor] { executor.work_finished(); });
                return;
            }
            auto result = work(shared->cancelled);
            executor.post([shared, result = std::move(result), &executor]() mutable {
                executor.work_finished();
                // Set on the main thread when the waiting task was dropped.
                if (shared->cancelled.load(std::memory_order_relaxed)) return;
                shared->result.emplace(std::move(result));
                shared->waiting.resume();
            });
        });
        if (accepted) return true;
        executor.work_finished();
        shared_->result.emplace(refused_(std::move(accepted.error())));
        return false;
    }

    Result await_resume() { return std::move(*shared_->result); }

private:
    struct Shared {
        std::atomic<bool> cancelled{false};
        std::optional<Result> result;
        std::coroutine_handle<> waiting;
    };
    Work work_;
    Refused refused_;
    std::shared_ptr<Shared> shared_;
};

template <class Work, class Refused>
BackgroundAwaitable<Work, Refused> in_background(Work work, Refused refused) {
    return BackgroundAwaitable<Work, Refused>(std::move(work), std::move(refused));
}

namespace detail {

template <class Result>
struct NoRefusalValue {
    [[noreturn]] Result operator()(const std::string&) const { std::terminate(); }
};

}  // namespace detail

template <class Work>
auto in_background(Work work) {
    using Result = std::invoke_result_t<Work&, const std::atomic<bool>&>;
    return in_background(std::move(work), detail::NoRefusalValue<Result>{});
}

}  // namespace orvan::async
