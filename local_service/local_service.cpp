/*
 * Answers a recorded request: the router finds the operation, a token is checked when it needs
 * one, a switched-on failure may replace or alter the answer, and the handler runs under the state
 * mutex before its reply becomes an envelope. The constructor registers sign-in, then gives each
 * domain the account before it adds its operations to the same router.
 */
#include "local_service/local_service.hpp"

#include "local_service/reply.hpp"

namespace orvan::local_service {

namespace {

// Only http_500 and service_code reach here; http_500 sets both the envelope code and the status
// line to 500, while service_code keeps the failure's own code.
Answer injected_failure(const Failure& failure, const std::string& operation) {
    const std::string message = "injected failure: " + operation;
    if (failure.kind == Failure::Kind::http_500) {
        Answer answer = Answer::envelope(500, message, std::nullopt, 500);
        answer.reason = "Internal Server Error";
        return answer;
    }
    return Answer::envelope(failure.code, message);
}

// unknown_path never reaches here, so any miss but wrong_method is answered as a malformed path.
Answer router_refusal(RouteMiss miss) {
    if (miss == RouteMiss::wrong_method) {
        Answer answer = Answer::envelope(405, "method not allowed", std::nullopt, 405);
        answer.reason = "Method Not Allowed";
        return answer;
    }
    Answer answer = Answer::envelope(400, "malformed path", std::nullopt, 400);
    answer.reason = "Bad Request";
    return answer;
}

}  // namespace

LocalService::LocalService(Account account)
    : account_(std::make_shared<AccountService>(std::move(account))), domains_(make_domains()) {
    router_.add({.name = "auth_login",
                 .method = "POST",
                 .path = "/api/auth/login",
                 .access = Access::open,
                 .handler = [account = account_.get()](const OperationCall& call) {
                     return account->sign_in(call.request.body);
                 },
                 .secret_positions = {1}});  // password, after email
    for (const auto& domain : domains_) {
        domain->set_account(account_->account());
        domain->add_operations(router_);
    }
}

std::optional<Answer> LocalService::answer(const RecordedRequest& request) {
    auto found = router_.find(request.method, request.path());
    if (!found) {
        // Nothing, so that the server gives its own no-route answer.
        if (found.error() == RouteMiss::unknown_path) return std::nullopt;
        return router_refusal(found.error());
    }
    const Operation& operation = *found->operation;
    if (operation.access == Access::token && !account_->authorised(request)) {
        return Answer::envelope(401, "unauthorized");
    }

    // Looked up after the token check, so an unauthorised call still gets 401 when a failure is
    // switched on.
    const auto failure = failures_.find(operation.name);
    if (failure && (failure->kind == Failure::Kind::http_500 || failure->kind == Failure::Kind::service_code)) {
        return injected_failure(*failure, operation.name);
    }
    Reply reply;
    {
        // One lock for every domain, so no two handlers run at once; peer_data calls another
        // handler inside this lock without taking it again.
        std::lock_guard lock(state_mutex_);
        reply = operation.handler({.request = request, .ids = std::move(found->ids)});
    }
    // Only a success becomes null data; a refusal keeps its code.
    if (failure && failure->kind == Failure::Kind::null_data && reply) reply = Json();
    Answer answer = envelope_of(reply);
    if (failure && failure->kind == Failure::Kind::slow) answer.delay = failure->delay;
    return answer;
}

std::optional<std::vector<std::size_t>> LocalService::secret_positions(const RecordedRequest& request) const {
    return router_.secret_positions(request.method, request.path());
}

std::expected<void, std::string> LocalService::fail(std::string_view operation, Failure failure) {
    if (!router_.has(operation)) return std::unexpected("no operation is named " + std::string(operation));
    failures_.set(std::string(operation), failure);
    return {};
}

void LocalService::clear_failures() { failures_.clear_all(); }

}  // namespace orvan::local_service
