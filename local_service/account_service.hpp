// The account of the local service: one configured account
// that signs in and the tokens it was issued.
//
//   POST /api/auth/login  {"email":…,"password":…}  → envelope with a TokenView
//                                                      (a fresh random token each time)
//   GET  /api/kernel/status  with "Authorization: Bearer <an issued token>"
//                                                   → envelope with a StatusView
// Wrong credentials, a missing or unknown token: HTTP 200 with an envelope of
// code 401 and no data; a body that is no JSON object: code 400. The local
// service (local_service.hpp) signs in through it and asks it about tokens.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "local_service/answer.hpp"
#include "local_service/recorded_request.hpp"
#include "local_service/reply.hpp"

namespace orvan::local_service {

struct Account {
    std::string email;
    std::string password;
    // The tenant that a sign-in returns.
    std::string tenant_id = "tenant-0001";
    std::string name = "Operator";
    std::string role = "owner";
    std::string status = "active";
    std::int64_t created_at = 1'700'000'000'000;
    std::int64_t ttl_hours = 72;
};

class AccountService {
public:
    explicit AccountService(Account account);

    [[nodiscard]] Answer login(const RecordedRequest& request);
    // The status of a freshly seeded local service, whatever happened since.
    [[nodiscard]] Answer kernel_status(const RecordedRequest& request) const;

    // The sign-in's TokenView for a login body, or its refusal.
    [[nodiscard]] Reply sign_in(std::string_view body);
    // Whether the request carries one "Authorization: Bearer <issued token>".
    [[nodiscard]] bool authorised(const RecordedRequest& request) const;

    // Tokens issued so far, oldest first.
    [[nodiscard]] std::vector<std::string> issued_tokens() const;

    // The one account, as configured; it never changes.
    [[nodiscard]] const Account& account() const { return account_; }

    // The StatusView of a freshly seeded local service, as JSON text.
    [[nodiscard]] static std::string status_view_json();

private:
    Account account_;
    mutable std::mutex mutex_;
    std::vector<std::string> issued_;
    std::set<std::string> valid_;
};

// 32 random bytes as 64 lower-case hexadecimal digits.
[[nodiscard]] std::string random_token();

}  // namespace orvan::local_service
