// The headless main executor: a queue that the calling thread drains.
//
// Tests and benchmarks install one, start tasks, and call run_until_idle(),
// which runs posted callbacks until nothing is queued and no background work
// is outstanding.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/async/executor.hpp"
#include "platform/async/task.hpp"

namespace orvan::async {

class QueueExecutor final : public Executor {
public:
    // Installs itself as the main executor for its lifetime.
    QueueExecutor();
    ~QueueExecutor() override;
    QueueExecutor(const QueueExecutor&) = delete;
    QueueExecutor& operator=(const QueueExecutor&) = delete;

    void post(std::move_only_function<void()> fn) override;
    void work_started() override;
    void work_finished() override;

    // Runs callbacks until the queue is empty and no background work is
    // outstanding. False when `limit` passed first.
    bool run_until_idle(std::chrono::milliseconds limit = std::chrono::seconds(30));

    // Runs what is queued right now, without waiting. Returns how many ran.
    std::size_t run_ready();

    // Background operations started and not yet reported back.
    int outstanding() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::move_only_function<void()>> queue_;
    int outstanding_ = 0;
    Executor* previous_ = nullptr;
};

// Runs `task` to completion on `executor`, driving the queue. For tests and
// tools; aborts if the task does not finish within `limit`.
template <class T>
T run_to_completion(QueueExecutor& executor, Task<T> task,
                    std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    task.start();
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!task.done()) {
        executor.run_until_idle(std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()));
        if (!task.done() && std::chrono::steady_clock::now() >= deadline) std::abort();
    }
    if constexpr (!std::is_void_v<T>) return task.take_result();
}

}  // namespace orvan::async
