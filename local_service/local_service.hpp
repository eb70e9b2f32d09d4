// The local service: an Orvan service in memory that a person or a test can
// use every page against. One account signs in (account_service.hpp); every
// other operation needs one of its tokens and is served by a domain
// (domain.hpp), seeded with believable data.
//
//   Server service;
//   auto local = service.serve_local({.email = "op@example.org", .password = "pw"});
//   local->fail("audit_list", Failure::http_500());   // failure_switch.hpp
//   ASSERT_TRUE(service.start());
//
// What it answers, in this order:
//   - a path of none of its operations: nothing (the server's "no route");
//   - a known path with another method: HTTP 405; a path with a bad "%" escape: HTTP 400;
//   - an operation that needs a token, without "Authorization: Bearer <issued token>":
//     an envelope of code 401, "unauthorized";
//   - a failure switched on for the operation (http500, code[:N], null, slow:MS);
//   - the operation's reply: code 0 and "ok" with its data, or its refusal's
//     code and message (400 for a bad or empty required member, 404 for an unknown id).
// All answers but the 400 and 405 above are HTTP 200.
#pragma once

#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "local_service/account_service.hpp"
#include "local_service/answer.hpp"
#include "local_service/domain.hpp"
#include "local_service/failure_switch.hpp"
#include "local_service/recorded_request.hpp"
#include "local_service/router.hpp"

namespace orvan::local_service {

class LocalService {
public:
    explicit LocalService(Account account);
    LocalService(const LocalService&) = delete;
    LocalService& operator=(const LocalService&) = delete;

    // None when the request's path is none of the service's.
    [[nodiscard]] std::optional<Answer> answer(const RecordedRequest& request);

    [[nodiscard]] const std::shared_ptr<AccountService>& account() const { return account_; }

    // Where the request's body record has secret fields in its array form
    // (Operation::secret_positions); nothing for a request none of its
    // operations answers.
    [[nodiscard]] std::optional<std::vector<std::size_t>> secret_positions(const RecordedRequest& request) const;

    // An error text when no operation has that name.
    [[nodiscard]] std::expected<void, std::string> fail(std::string_view operation, Failure failure);
    void clear_failures();

private:
    std::shared_ptr<AccountService> account_;
    std::vector<std::unique_ptr<Domain>> domains_;
    Router router_;
    FailureSwitch failures_;
    std::mutex state_mutex_;  // held while an operation runs
};

}  // namespace orvan::local_service
