#include "platform/async/worker_pool.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace orvan::async {

namespace {

class ElasticPool final : public WorkerPool {
public:
    void run(std::move_only_function<void()> job) {
        std::unique_lock lock(mutex_);
        jobs_.push_back(std::move(job));
        // Idle threads that have not woken yet are already spoken for.
        if (jobs_.size() > static_cast<std::size_t>(idle_)) {
            ++threads_;
            std::thread([this] { work(); }).detach();
        } else {
            ready_.notify_one();
        }
    }

private:
    static constexpr int kKeptThreads = 2;
    static constexpr auto kIdleExit = std::chrono::seconds(30);

    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            while (jobs_.empty()) {
                ++idle_;
                bool woke = ready_.wait_for(lock, kIdleExit, [this] { return !jobs_.empty(); });
                --idle_;
                if (!woke && threads_ > kKeptThreads) {
                    --threads_;
                    return;
                }
            }
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::move_only_function<void()>> jobs_;
    int idle_ = 0;
    int threads_ = 0;
};

}  // namespace

WorkerPool& WorkerPool::shared() {
    // Leaked on purpose: detached threads may still use it while the process exits.
    static auto* pool = new ElasticPool();
    return *pool;
}

void WorkerPool::submit(std::move_only_function<void()> job) {
    static_cast<ElasticPool*>(this)->run(std::move(job));
}

}  // namespace orvan::async
