#include "platform/async/worker_pool.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace orvan::async {

namespace {

constexpr int kKeptThreads = 2;
constexpr auto kIdleExit = std::chrono::seconds(30);

}  // namespace

// Shared with the threads, so a pool may be dropped while they still run.
struct WorkerPool::State {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::move_only_function<void()>> jobs;
    int idle = 0;
    int threads = 0;
    bool closing = false;

    void work() {
        std::unique_lock lock(mutex);
        for (;;) {
            while (jobs.empty()) {
                if (closing) {
                    --threads;
                    return;
                }
                ++idle;
                const bool woke = ready.wait_for(lock, kIdleExit, [this] { return !jobs.empty() || closing; });
                --idle;
                if (!woke && threads > kKeptThreads) {
                    --threads;
                    return;
                }
            }
            auto job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            job();
            job = nullptr;  // whatever it holds goes before the lock is taken again
            lock.lock();
        }
    }
};

WorkerPool::WorkerPool() : state_(std::make_shared<State>()) {}

WorkerPool::~WorkerPool() {
    std::lock_guard lock(state_->mutex);
    state_->closing = true;
    state_->ready.notify_all();
}

WorkerPool& WorkerPool::shared() {
    // Leaked on purpose: detached threads may still use it while the process exits.
    static auto* pool = new WorkerPool();
    return *pool;
}

std::expected<void, std::string> WorkerPool::submit(std::move_only_function<void()> job) {
    std::move_only_function<void()> refused;  // dropped after the lock is released
    std::unique_lock lock(state_->mutex);
    State& state = *state_;
    state.jobs.push_back(std::move(job));
    // Idle threads that have not woken yet are already spoken for.
    if (state.jobs.size() <= static_cast<std::size_t>(state.idle) || state.threads >= kMaxThreads) {
        state.ready.notify_one();
        return {};
    }
    try {
        std::thread([shared = state_] { shared->work(); }).detach();
        ++state.threads;
        return {};
    } catch (const std::system_error& error) {
        // A thread that runs already takes the job in its turn.
        if (state.threads > 0) {
            state.ready.notify_one();
            return {};
        }
        refused = std::move(state.jobs.back());
        state.jobs.pop_back();
        return std::unexpected("cannot start a worker thread: " + error.code().message());
    }
}

}  // namespace orvan::async
