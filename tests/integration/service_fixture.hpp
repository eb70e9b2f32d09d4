// The integration tests' fixture: a local service on 127.0.0.1, "ORVAN_API"
// pointed at it for the test (and restored afterwards), and a main-thread
// queue to run API tasks to their end.
//
//   TEST_F(ServiceTest, Example) {
//       service.on("GET", "/api/health", Answer::data(R"({"ok":true})"));
//       auto health = run(health_get());
//   }
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "local_service/server.hpp"
#include "platform/async/queue_executor.hpp"
#include "platform/async/task.hpp"
#include "support/scoped_environment.hpp"

namespace orvan::testing {

using orvan::local_service::Answer;
using orvan::local_service::Server;
using orvan::local_service::RecordedRequest;

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.start());
        base_url.emplace(service.base_url());
    }
    void TearDown() override { base_url.reset(); }

    template <class T>
    T run(orvan::async::Task<T> task) {
        return orvan::async::run_to_completion(executor, std::move(task));
    }

    // The one request the service received.
    RecordedRequest only_request() {
        const auto seen = service.requests();
        EXPECT_EQ(seen.size(), 1u);
        return seen.empty() ? RecordedRequest{} : seen.front();
    }

    Server service;
    orvan::async::QueueExecutor executor;
    std::optional<ScopedBaseUrl> base_url;
};

}  // namespace orvan::testing
