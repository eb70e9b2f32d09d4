// A task dropped while its request waits at the service: nothing of it runs
// afterwards, and the service sees the client close the connection.
#include <gtest/gtest.h>

#include "api/client/operations_kernel.hpp"
#include "integration/service_fixture.hpp"

namespace orvan::testing {
namespace {

using namespace std::chrono_literals;

orvan::async::Task<void> load_status(int* resumed) {
    auto status = co_await api::kernel_status_get("tok");
    ++*resumed;
    (void)status;
}

using DroppedTask = ServiceTest;

TEST_F(DroppedTask, NothingRunsAfterItAndTheConnectionCloses) {
    auto hold = service.hold("GET", "/api/kernel/status", Answer::data("{}"));
    int resumed = 0;
    auto task = load_status(&resumed);
    task.start();
    ASSERT_TRUE(hold->wait_arrived(1, 5s));
    EXPECT_EQ(executor.run_ready(), 0u);
    EXPECT_EQ(executor.outstanding(), 1);

    task = {};  // the page is left while the request runs
    EXPECT_TRUE(hold->wait_closed_by_client(1, 5s));
    EXPECT_TRUE(executor.run_until_idle(5s));
    EXPECT_EQ(executor.outstanding(), 0);
    EXPECT_EQ(resumed, 0);

    // Released now, the answer finds nobody; a new request still works.
    hold->release();
    int again = 0;
    run(load_status(&again));
    EXPECT_EQ(again, 1);
    EXPECT_EQ(resumed, 0);
}

TEST_F(DroppedTask, OthersInFlightAreUntouched) {
    auto hold = service.hold("GET", "/api/kernel/status", Answer::data("{}"));
    int first = 0;
    int second = 0;
    auto dropped = load_status(&first);
    auto kept = load_status(&second);
    dropped.start();
    kept.start();
    ASSERT_TRUE(hold->wait_arrived(2, 5s));

    dropped = {};
    EXPECT_TRUE(hold->wait_closed_by_client(1, 5s));
    hold->release();
    EXPECT_TRUE(executor.run_until_idle(5s));
    EXPECT_TRUE(kept.done());
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(hold->closed_by_client(), 1u);
}

}  // namespace
}  // namespace orvan::testing
