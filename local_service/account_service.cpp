/*
 * Keeps the one configured account and the bearer tokens it hands out. sign_in checks a JSON login
 * body against the account and, on a match, records a fresh token in two places under one mutex:
 * `issued_` keeps them in order for issued_tokens, and `valid_` answers authorised. login and
 * kernel_status wrap sign_in and authorised as envelopes. Tokens are never dropped, so every token
 * issued stays valid.
 */
#include "local_service/account_service.hpp"

#include <random>

#include "local_service/body_fields.hpp"

namespace orvan::local_service {

namespace {

Answer unauthorised(std::string_view message) { return Answer::envelope(401, message); }

}  // namespace

// Draws eight 32-bit words and writes each as eight hex digits, lowest nibble first. A word of
// 0x1234abcd gives "dcba4321". Eight words of eight digits give the 64 characters reserved.
std::string random_token() {
    std::random_device source;  // the kernel's generator on Linux
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string token;
    token.reserve(64);
    for (int i = 0; i < 8; ++i) {
        std::uint32_t word = source();
        for (int j = 0; j < 8; ++j) {
            token.push_back(kDigits[word & 0xF]);
            word >>= 4;
        }
    }
    return token;
}

AccountService::AccountService(Account account) : account_(std::move(account)) {}

Reply AccountService::sign_in(std::string_view body_text) {
    const auto body = parse_body(body_text);
    if (!body.is_object()) return std::unexpected(bad_request("invalid request body"));
    const auto email = body.find("email");
    const auto password = body.find("password");
    if (email == body.end() || password == body.end() || !email->is_string() || !password->is_string()) {
        return std::unexpected(bad_request("invalid request body"));
    }
    // Both fields must be strings equal to the configured ones. A wrong type was already refused
    // above with 400.
    if (email->get<std::string>() != account_.email || password->get<std::string>() != account_.password) {
        return std::unexpected(Refusal{.code = 401, .message = "invalid email or password"});
    }

    // Each sign-in adds a new token and leaves the earlier ones valid.
    std::string token = random_token();
    {
        std::lock_guard lock(mutex_);
        issued_.push_back(token);
        valid_.insert(token);
    }
    return Json{
        {"token", token},
        {"ttl_hours", account_.ttl_hours},
        {"tenant",
         {
             {"id", account_.tenant_id},
             {"email", account_.email},
             {"name", account_.name},
             {"role", account_.role},
             {"status", account_.status},
             {"created_at", account_.created_at},
         }},
    };
}

Answer AccountService::login(const RecordedRequest& request) { return envelope_of(sign_in(request.body)); }

bool AccountService::authorised(const RecordedRequest& request) const {
    const auto values = request.header_values("Authorization");
    // Two Authorization headers, even with the same value, are refused, as is any scheme other
    // than "Bearer " with its space.
    if (values.size() != 1 || !values.front().starts_with("Bearer ")) return false;
    // 7 is the length of "Bearer ", so the rest of the value is the token, compared exactly.
    const std::string token = values.front().substr(7);
    std::lock_guard lock(mutex_);
    return valid_.contains(token);
}

Answer AccountService::kernel_status(const RecordedRequest& request) const {
    // The refusal goes out as HTTP 200 with code 401 in the envelope, since envelope's status
    // defaults to 200.
    if (!authorised(request)) return unauthorised("unauthorized");
    return Answer::data(status_view_json());
}

// Returns a copy taken under the lock, so callers never see the vector change under them.
std::vector<std::string> AccountService::issued_tokens() const {
    std::lock_guard lock(mutex_);
    return issued_;
}

std::string AccountService::status_view_json() {
    return R"({"version":"0.9.3","spec_version":"1.0","audit":42,"audit_forgotten":3,"audit_blocked":2,)"
           R"("inflight":4,"inflight_awaiting_me":1,"rules":17,"user_model":9,"consents":5,"breaches_open":1,)"
           R"("backups":[6,5],"platform":"linux-x86_64"})";
}

}  // namespace orvan::local_service
