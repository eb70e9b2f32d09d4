// The threads that carry blocking work (network requests) off the main thread.
//
//   if (auto accepted = WorkerPool::shared().submit(std::move(job)); !accepted)
//       report(accepted.error());   // no thread could be started at all
//
// The pool grows while every thread is busy, up to kMaxThreads; past that,
// jobs wait in a queue and start in the order they were submitted. Threads
// beyond the first few leave after a while without work. Jobs never touch
// program state directly: they hand their results to the main executor.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace orvan::async {

class WorkerPool {
public:
    static constexpr int kMaxThreads = 16;

    // The process-wide pool. It lives until the process ends.
    static WorkerPool& shared();

    WorkerPool();
    // Threads still busy finish their job and whatever is queued, then leave.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Thread-safe. Runs `job` on a pool thread, at once or after the jobs
    // queued before it. Refused (and `job` dropped unrun) only when the pool
    // has no thread and none can be started; the error says why.
    [[nodiscard]] std::expected<void, std::string> submit(std::move_only_function<void()> job);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace orvan::async
