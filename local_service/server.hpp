// The local service's HTTP/1.1 server on 127.0.0.1. It records every request
// as it came over the wire and answers from a script of routes (what the
// integration tests set up); in stateful mode it serves the local service
// (local_service.hpp): one account's sign-in and every operation on seeded
// data, the program's and the end-to-end tests' mode.
//
//   Server service;
//   ASSERT_TRUE(service.start());
//   service.on("GET", "/api/health", Answer::data(R"({"ok":true})"));
//   ... point ORVAN_API at service.base_url() and make requests ...
//   auto seen = service.requests();
//
// Each connection is served on its own thread, at most `Limits::connections`
// at once (the others wait in the listen queue); keep-alive is honoured. What
// a client may send is bounded (limits.hpp); a request past a bound is
// answered with that status and an envelope, and not recorded. An answer
// the client stops taking is abandoned after `Limits::send_time`.
//
// A route's pattern with a "?" matches the target's path and query (an
// absolute URL's as well), otherwise the target's path; the method "*"
// matches every method; of several matching routes the latest one answers.
// Scripted routes come before the local service, whenever either was added.
// A request that neither answers gets HTTP 404 with an envelope of code 404.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "local_service/account_service.hpp"
#include "local_service/answer.hpp"
#include "local_service/hold.hpp"
#include "local_service/limits.hpp"
#include "local_service/local_service.hpp"
#include "local_service/recorded_request.hpp"
#include "local_service/request_log.hpp"

namespace orvan::local_service {

class Server {
public:
    using Handler = std::function<Answer(const RecordedRequest&)>;

    explicit Server(Limits limits = {});
    ~Server();  // stops
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Listens on 127.0.0.1:`port` (0: a free port). Once per service.
    [[nodiscard]] std::expected<void, std::string> start(std::uint16_t port = 0);
    // Closes the listener and every connection (held ones included) and joins
    // their threads. Safe to call more than once.
    void stop();

    [[nodiscard]] std::uint16_t port() const;
    // "http://127.0.0.1:<port>", without a trailing slash.
    [[nodiscard]] std::string base_url() const;

    void on(std::string method, std::string pattern, Answer answer);
    void on(std::string method, std::string pattern, Handler handler);
    // `pattern` answers with a redirect, and so on for `hops` redirects in
    // all (302 with a relative Location adding "hop=N" to the query), the
    // last target answering with `final_answer`. Any method follows it.
    void redirect_chain(std::string method, std::string pattern, int hops, Answer final_answer);
    // Requests to the route wait at the service until the hold is released.
    [[nodiscard]] std::shared_ptr<Hold> hold(std::string method, std::string pattern, Answer answer);
    // Removes every route, the local service included.
    void clear_routes();

    // Stateful mode: a freshly seeded local service for the account, in place
    // of any served before.
    std::shared_ptr<LocalService> serve_local(Account account);
    // The same, giving the account (its tokens) only.
    std::shared_ptr<AccountService> serve_account(Account account);
    // An error text when the log file cannot be opened.
    [[nodiscard]] std::optional<std::string> set_request_log(RequestLogOptions options);
    // A line of the caller's own on the log's standard output (RequestLog::note).
    void log_note(std::string_view line);

    // Whether requests() keeps every request (so by default). The program,
    // which never asks, turns it off: its memory then stays flat however
    // long it runs.
    void keep_requests(bool keep);
    // Every request received, in arrival order.
    [[nodiscard]] std::vector<RecordedRequest> requests() const;
    [[nodiscard]] std::size_t request_count() const;
    [[nodiscard]] bool wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const;
    void clear_requests();

    [[nodiscard]] std::size_t connections_accepted() const;
    // Connections being served now (each on its thread).
    [[nodiscard]] std::size_t connections_open() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvan::local_service
