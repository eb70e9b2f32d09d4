#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "platform/webview/gtk_executor.hpp"

using orvan::webview::GtkExecutor;

namespace {

// Turns GLib's default main context (the one gtk_main() drives) until `done`.
bool iterate_until(const std::function<bool()>& done) {
    const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
    return done();
}

}  // namespace

TEST(GtkExecutor, RunsCallbacksFromAnyThreadOnTheLoopInPostingOrder) {
    GtkExecutor executor;
    EXPECT_EQ(orvan::async::installed_main_executor(), &executor);
    constexpr int kThreads = 4, kEach = 2000;
    const auto main_thread = std::this_thread::get_id();
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<int> ran{0};
    bool off_main = false;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                executor.post([&, t, i] {
                    off_main = off_main || std::this_thread::get_id() != main_thread;
                    seen[t].push_back(i);
                    ++ran;
                });
            }
        });
    }
    for (auto& thread : threads) thread.join();
    ASSERT_TRUE(iterate_until([&] { return ran == kThreads * kEach; }));
    EXPECT_FALSE(off_main);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kEach));
        for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
}

TEST(GtkExecutor, RunsLaterNeverInsidePost) {
    GtkExecutor executor;
    std::vector<int> order;
    executor.post([&] {
        order.push_back(1);
        // Posted from a callback: after everything queued before it.
        executor.post([&] { order.push_back(3); });
    });
    executor.post([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(iterate_until([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(GtkExecutor, DroppedWithWorkQueuedRunsNothingAndRestoresThePrevious) {
    auto* before = orvan::async::installed_main_executor();
    bool ran = false;
    {
        GtkExecutor executor;
        executor.post([&] { ran = true; });
    }
    EXPECT_EQ(orvan::async::installed_main_executor(), before);
    for (int i = 0; i < 100; ++i) g_main_context_iteration(nullptr, FALSE);
    EXPECT_FALSE(ran);
}
