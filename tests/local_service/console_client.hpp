// A test fixture for the local service as the console reads it: a freshly
// seeded service, the console's base URL pointed at it, signed in through the
// console's own operation, and each operation run to its end.
//
//   TEST_F(ConsoleClient, Something) {
//       const auto plans = run(api::plan_list(token));
//       ASSERT_TRUE(plans) << plans.error();
//   }
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "api/client/operations_system.hpp"
#include "api/json/json_value.hpp"
#include "local_service/server.hpp"
#include "platform/async/queue_executor.hpp"
#include "support/scoped_environment.hpp"

namespace orvan::local_service {

class ConsoleClient : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.start());
        service.serve_local({.email = "op@example.org", .password = "pw"});
        base_url.emplace(service.base_url());
        auto signed_in = run(api::auth_login({.email = "op@example.org", .password = "pw"}));
        ASSERT_TRUE(signed_in) << signed_in.error();
        token = signed_in->token;
    }
    void TearDown() override { base_url.reset(); }

    template <class T>
    T run(orvan::async::Task<T> task) {
        return orvan::async::run_to_completion(executor, std::move(task));
    }

    Server service;
    orvan::async::QueueExecutor executor;
    std::optional<orvan::testing::ScopedBaseUrl> base_url;
    std::string token;
};

// The text under `key` of a JSON object, as the pages' tables take it.
inline std::string text_at(const api::json::Value& element, std::string_view key) {
    const auto* member = element.find(key);
    const auto* text = member ? member->get_if<std::string>() : nullptr;
    return text ? *text : std::string();
}

}  // namespace orvan::local_service
