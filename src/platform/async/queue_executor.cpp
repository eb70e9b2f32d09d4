#include "platform/async/queue_executor.hpp"

namespace orvan::async {

QueueExecutor::QueueExecutor() {
    // Remember what was installed so a nested executor restores it.
    previous_ = installed_main_executor();
    set_main_executor(this);
}

QueueExecutor::~QueueExecutor() { set_main_executor(previous_); }

// Notifying under the lock: a waiter that wakes may destroy the executor
// as soon as it can see the change.
void QueueExecutor::post(std::move_only_function<void()> fn) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(fn));
    changed_.notify_all();
}

void QueueExecutor::work_started() {
    std::lock_guard lock(mutex_);
    ++outstanding_;
}

void QueueExecutor::work_finished() {
    std::lock_guard lock(mutex_);
    --outstanding_;
    changed_.notify_all();
}

int QueueExecutor::outstanding() const {
    std::lock_guard lock(mutex_);
    return outstanding_;
}

std::size_t QueueExecutor::run_ready() {
    std::deque<std::move_only_function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(queue_);
    }
    for (auto& fn : batch) fn();
    return batch.size();
}

bool QueueExecutor::run_until_idle(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::unique_lock lock(mutex_);
        if (queue_.empty()) {
            if (outstanding_ == 0) return true;
            if (!changed_.wait_until(lock, deadline, [this] { return !queue_.empty() || outstanding_ == 0; })) {
                return false;
            }
            continue;
        }
        auto fn = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        fn();
    }
}

}  // namespace orvan::async
