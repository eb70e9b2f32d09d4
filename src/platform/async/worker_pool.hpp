// The threads that carry blocking work (network requests) off the main thread.
//
// The pool grows when every thread is busy, so a request that waits for a
// slow server never holds up another one; threads beyond the first few leave
// after a while without work. Jobs never touch program state directly: they
// hand their results to the main executor.
#pragma once

#include <functional>

namespace orvan::async {

class WorkerPool {
public:
    // The process-wide pool. It lives until the process ends.
    static WorkerPool& shared();

    // Thread-safe. Runs `job` on a pool thread.
    void submit(std::move_only_function<void()> job);

    virtual ~WorkerPool() = default;

protected:
    WorkerPool() = default;
};

}  // namespace orvan::async
