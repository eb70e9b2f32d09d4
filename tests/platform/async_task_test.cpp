#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/async/background.hpp"
#include "platform/async/queue_executor.hpp"
#include "platform/async/task.hpp"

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
