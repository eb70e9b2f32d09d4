/*
 * Holds the process-wide executor pointer: set_main_executor stores it, and main_executor aborts
 * when none is set.
 */
#include "platform/async/executor.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace orvan::async {

namespace {
std::atomic<Executor*> current{nullptr};
}

Executor& main_executor() {
    // Acquire pairs with the release store in set_main_executor, so an executor set on another
    // thread is seen fully built.
    Executor* executor = current.load(std::memory_order_acquire);
    if (!executor) {
        std::fputs("no main executor installed\n", stderr);
        std::abort();
    }
    return *executor;
}

Executor* installed_main_executor() { return current.load(std::memory_order_acquire); }

void set_main_executor(Executor* executor) { current.store(executor, std::memory_order_release); }

}  // namespace orvan::async
