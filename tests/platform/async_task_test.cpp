#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/async/background.hpp"
#include "platform/async/queue_executor.hpp"
#include "platform/async/task.hpp"
#include "platform/async/worker_pool.hpp"
#include "support/failing_thread_starts.hpp"

using namespace orvan::async;

namespace {

Task<int> forty_two() { co_return 42; }

Task<std::string> nested() {
    int a = co_await forty_two();
    int b = co_await forty_two();
    co_return std::to_string(a + b);
}

Task<std::thread::id> resume_thread() {
    co_await in_background([](const std::atomic<bool>&) { return 1; });
    co_return std::this_thread::get_id();
}

}  // namespace

TEST(Task, IsLazyAndChainsResults) {
    QueueExecutor executor;
    bool ran = false;
    auto body = [&]() -> Task<void> {
        ran = true;
        co_return;
    };
    Task<void> t = body();
    EXPECT_FALSE(ran);
    run_to_completion(executor, std::move(t));
    EXPECT_TRUE(ran);
    EXPECT_EQ(run_to_completion(executor, nested()), "84");
}

TEST(Background, ResumesOnTheMainThread) {
    QueueExecutor executor;
    EXPECT_EQ(run_to_completion(executor, resume_thread()), std::this_thread::get_id());
    EXPECT_EQ(executor.outstanding(), 0);
}

TEST(Background, DroppedTaskCancelsWorkAndNeverResumes) {
    QueueExecutor executor;
    std::atomic<bool> saw_cancel{false};
    std::atomic<bool> started{false};
    bool resumed = false;
    auto body = [&]() -> Task<void> {
        co_await in_background([&](const std::atomic<bool>& cancelled) {
            started = true;
            while (!cancelled.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            saw_cancel = true;
            return 0;
        });
        resumed = true;
    };
    {
        Task<void> t = body();
        t.start();
        while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }  // dropped while waiting
    EXPECT_TRUE(executor.run_until_idle());
    EXPECT_TRUE(saw_cancel);
    EXPECT_FALSE(resumed);
}

TEST(Background, ManyAtOnceDoNotWaitForEachOther) {
    QueueExecutor executor;
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    auto one = [&]() -> Task<void> {
        co_await in_background([&](const std::atomic<bool>&) {
            int now = ++inside;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            // Hold the thread until all of them are inside at once.
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (most.load() < 16 && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            --inside;
            return 0;
        });
    };
    std::vector<Task<void>> tasks;
    for (int i = 0; i < 16; ++i) tasks.push_back(one());
    for (auto& t : tasks) t.start();
    EXPECT_TRUE(executor.run_until_idle());
    EXPECT_EQ(most.load(), 16);
    for (auto& t : tasks) EXPECT_TRUE(t.done());
}

namespace {

// Jobs that wait, each until the test lets it go, and tell which of them
// started, in the order they did.
class HeldJobs {
public:
    std::move_only_function<void()> job(int index) {
        return [this, index] {
            std::unique_lock lock(mutex_);
            started_.push_back(index);
            ++inside_;
            changed_.notify_all();
            changed_.wait(lock, [&] { return released_.contains(index); });
            --inside_;
            ++finished_;
            changed_.notify_all();
        };
    }
    void release(int index) {
        std::lock_guard lock(mutex_);
        released_.insert(index);
        changed_.notify_all();
    }
    void wait_started(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return started_.size() >= count; });
    }
    void wait_finished(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return finished_ >= count; });
    }
    std::vector<int> started() {
        std::lock_guard lock(mutex_);
        return started_;
    }
    int inside() {
        std::lock_guard lock(mutex_);
        return inside_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> started_;
    std::set<int> released_;
    int inside_ = 0;
    int finished_ = 0;
};

}  // namespace

TEST(WorkerPool, RunsAtMostSixteenAtOnceAndStartsTheRestInOrder) {
    constexpr int kJobs = 40;
    HeldJobs held;
    WorkerPool pool;
    for (int i = 0; i < kJobs; ++i) ASSERT_TRUE(pool.submit(held.job(i)));

    held.wait_started(WorkerPool::kMaxThreads);
    const auto first = held.started();
    EXPECT_EQ(std::set<int>(first.begin(), first.end()),
              (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    // Each job let go frees one thread, which takes the oldest queued job.
    for (int next = WorkerPool::kMaxThreads; next < kJobs; ++next) {
        held.release(held.started()[static_cast<std::size_t>(next - WorkerPool::kMaxThreads)]);
        held.wait_started(static_cast<std::size_t>(next) + 1);
        EXPECT_EQ(held.started().back(), next);
        EXPECT_EQ(held.inside(), WorkerPool::kMaxThreads);
    }
    for (int i = 0; i < kJobs; ++i) held.release(i);
    held.wait_finished(kJobs);
}

TEST(WorkerPool, RefusesOnlyWhenNoThreadAtAllCanStart) {
    HeldJobs held;
    WorkerPool pool;
    {
        orvan::testing::FailingThreadStarts no_threads;
        ASSERT_TRUE(no_threads.active());
        ASSERT_THROW(std::thread([] {}).join(), std::system_error);

        bool ran = false;
        const auto refused = pool.submit([&] { ran = true; });
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), "cannot start a worker thread: Resource temporarily unavailable");
        EXPECT_FALSE(ran);
    }
    // Threads can start again: the same pool works.
    ASSERT_TRUE(pool.submit(held.job(0)));
    held.wait_started(1);
    {
        // One thread is there, busy: later jobs wait for it instead of failing.
        orvan::testing::FailingThreadStarts no_threads;
        ASSERT_TRUE(no_threads.active());
        ASSERT_TRUE(pool.submit(held.job(1)));
        ASSERT_TRUE(pool.submit(held.job(2)));
    }
    held.release(0);
    held.release(1);
    held.release(2);
    held.wait_finished(3);
    EXPECT_EQ(held.started(), (std::vector<int>{0, 1, 2}));
}

TEST(Background, RefusedWorkResumesAtOnceWithTheRefusalValue) {
    QueueExecutor executor;
    auto body = []() -> Task<std::string> {
        auto work = in_background([](const std::atomic<bool>&) { return std::string("ran"); },
                                  [](std::string why) { return "refused: " + why; });
        co_return co_await work;
    };
    // A pool that has a thread never refuses; only a process without any
    // thread to spare reaches the refusal, so look at it in a fresh process.
    auto refused_without_threads = [&] {
        orvan::testing::FailingThreadStarts no_threads;
        Task<std::string> task = body();
        task.start();  // resumes without waiting: nothing runs off the thread
        const bool as_expected = task.done() && executor.outstanding() == 0 &&
                                 task.take_result() ==
                                     "refused: cannot start a worker thread: Resource temporarily unavailable";
        std::_Exit(as_expected ? 0 : 1);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(refused_without_threads(), ::testing::ExitedWithCode(0), "");
}

TEST(Background, WorkOfATaskDroppedWhileQueuedNeverRuns) {
    QueueExecutor executor;
    HeldJobs held;
    std::atomic<bool> queued_ran{false};
    auto blocker = [&](int index) -> Task<void> {
        auto work = [job = held.job(index)](const std::atomic<bool>&) mutable {
            job();
            return 0;
        };
        co_await in_background(std::move(work));
    };
    auto queued = [&]() -> Task<void> {
        co_await in_background([&](const std::atomic<bool>&) {
            queued_ran = true;
            return 0;
        });
    };
    std::vector<Task<void>> blockers;
    for (int i = 0; i < WorkerPool::kMaxThreads; ++i) blockers.push_back(blocker(i));
    for (auto& t : blockers) t.start();
    held.wait_started(WorkerPool::kMaxThreads);  // every thread of the pool is busy
    {
        Task<void> t = queued();
        t.start();
    }  // dropped while its work waits in the queue
    for (int i = 0; i < WorkerPool::kMaxThreads; ++i) held.release(i);
    EXPECT_TRUE(executor.run_until_idle());
    EXPECT_FALSE(queued_ran);
    for (auto& t : blockers) EXPECT_TRUE(t.done());
}
