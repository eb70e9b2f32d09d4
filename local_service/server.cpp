/*
 * Runs an HTTP server on the loopback address that records each request it reads and answers it
 * from scripted routes or, failing those, from a local service. One acceptor thread polls a stop
 * eventfd, a finished eventfd and, while fewer than limits.connections are open, the listener;
 * each accepted connection gets its own thread running serve, which signals the finished eventfd
 * when it ends so the acceptor can join it. serve records and logs each request before answering,
 * picks the newest matching route, may wait on a Hold or a delay, then writes the answer. Routes
 * and the local service share one mutex, recorded requests a second and the connection list a
 * third.
 */
#include "local_service/server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>

#include "local_service/http_wire.hpp"

namespace orvan::local_service {

namespace {

// How long a closing connection waits for the client to hang up first.
constexpr int kLingerMilliseconds = 1000;

struct Route {
    std::string method;
    std::string pattern;
    Server::Handler handler;
    std::shared_ptr<Hold> hold;

    bool matches(const RecordedRequest& request) const {
        // A method of "*" matches any method. A pattern with a "?" must equal the whole target,
        // query included; without one, the query is ignored.
        if (method != "*" && method != request.method) return false;
        if (pattern.find('?') != std::string::npos) return pattern == request.path_and_query();
        return pattern == request.path();
    }
};

struct ConnectionSlot {
    int fd = -1;
    std::thread thread;
    std::atomic<bool> done{false};
};

Answer no_route() { return Answer::envelope(404, "no route", std::nullopt, 404); }

std::string with_hop(const std::string& pattern, int hop) {
    // "/a" with hop 1 gives "/a?hop=1", and "/a?x=1" gives "/a?x=1&hop=1", so every hop pattern
    // holds a "?" and matches only that exact target.
    return pattern + (pattern.find('?') == std::string::npos ? "?" : "&") + "hop=" + std::to_string(hop);
}

}  // namespace

struct Server::Impl {
    explicit Impl(Limits limits) : limits(limits) {}

    const Limits limits;

    mutable std::mutex routes_mutex;
    std::vector<Route> routes;
    std::shared_ptr<LocalService> local;

    mutable std::mutex record_mutex;
    mutable std::condition_variable recorded;
    std::vector<RecordedRequest> requests;
    bool keep_requests = true;

    RequestLog log;

    int listener = -1;
    int stop_event = -1;
    int finished_event = -1;  // readable once a connection's thread is done
    std::uint16_t port = 0;
    bool started = false;
    std::atomic<bool> stopping{false};
    std::atomic<std::size_t> accepted{0};
    std::thread acceptor;
    mutable std::mutex connections_mutex;
    std::list<std::unique_ptr<ConnectionSlot>> connections;

    void accept_loop();
    void accept_one();
    // Joins the threads that are done; how many connections are left.
    std::size_t reap_finished();
    void serve(int fd);
    void record(const RecordedRequest& request);
    std::pair<Handler, std::shared_ptr<Hold>> route_for(const RecordedRequest& request) const;
    Answer unscripted(const RecordedRequest& request) const;
    // False when the service stopped meanwhile.
    bool wait_out(std::chrono::milliseconds delay) const;
};

void Server::Impl::accept_loop() {
    for (;;) {
        // At the bound the listener is not watched: new connections wait in its queue.
        const bool room = reap_finished() < limits.connections;
        // poll ignores a negative descriptor, so passing -1 leaves the listener unwatched while
        // the bound is reached. The wait has no timeout, so a finished connection or a stop is
        // what wakes it.
        pollfd watched[3] = {{stop_event, POLLIN, 0}, {finished_event, POLLIN, 0}, {room ? listener : -1, POLLIN, 0}};
        const int ready = ::poll(watched, 3, -1);
        if (stopping.load() || (watched[0].revents & POLLIN)) return;
        if (ready < 0) continue;
        if (watched[1].revents & POLLIN) {
            std::uint64_t count = 0;
            // Without a semaphore flag, one read of the eventfd resets its counter to zero, so a
            // single read clears the wake-ups of every thread that ended since the last one.
            [[maybe_unused]] const auto drained = ::read(finished_event, &count, sizeof count);
        }
        if (watched[2].revents & POLLIN) accept_one();
    }
}

void Server::Impl::accept_one() {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        // Out of descriptors: let the finished connections go first.
        if (errno == EMFILE || errno == ENFILE) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    accepted.fetch_add(1);
    std::lock_guard lock(connections_mutex);
    auto& slot = connections.emplace_back(std::make_unique<ConnectionSlot>());
    slot->fd = fd;
    ConnectionSlot* raw = slot.get();
    // The list holds each slot through a unique_ptr, so the raw pointer the thread keeps stays
    // valid when other slots are added or spliced away. The thread is stored while
    // connections_mutex is held, and reap_finished checks done only under that lock, so it never
    // joins a thread object that has not been assigned yet.
    slot->thread = std::thread([this, raw] {
        serve(raw->fd);
        // done is set before the eventfd is written, so by the time the acceptor wakes,
        // reap_finished sees this slot as finished.
        raw->done.store(true);
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(finished_event, &one, sizeof one);
    });
}

std::size_t Server::Impl::reap_finished() {
    std::list<std::unique_ptr<ConnectionSlot>> finished;
    std::size_t left = 0;
    {
        std::lock_guard lock(connections_mutex);
        for (auto it = connections.begin(); it != connections.end();) {
            auto next = std::next(it);
            // Finished slots are moved out under the lock and joined and closed after it is
            // released, so connections_open and accept_one are not held up while a thread is
            // joined.
            if ((*it)->done.load()) finished.splice(finished.end(), connections, it);
            it = next;
        }
        left = connections.size();
    }
    for (auto& slot : finished) {
        slot->thread.join();
        ::close(slot->fd);
    }
    return left;
}

void Server::Impl::record(const RecordedRequest& request) {
    {
        std::lock_guard lock(record_mutex);
        // Waiters in wait_for_requests are woken even when requests are not kept; their predicate
        // then sees the count unchanged.
        if (keep_requests) requests.push_back(request);
    }
    recorded.notify_all();
    std::shared_ptr<LocalService> service;
    {
        std::lock_guard lock(routes_mutex);
        service = local;
    }
    // The local service is copied out under routes_mutex and used outside it, so a serve_local or
    // clear_routes meanwhile cannot free it while it computes the secret positions.
    log.write(request, service ? service->secret_positions(request) : std::nullopt);
}

std::pair<Server::Handler, std::shared_ptr<Hold>> Server::Impl::route_for(
    const RecordedRequest& request) const {
    std::lock_guard lock(routes_mutex);
    // Routes are searched from the newest, so a later on() for the same method and pattern
    // overrides an earlier one. Copies of the handler and hold are returned, so the handler runs
    // without routes_mutex held.
    for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
        if (it->matches(request)) return {it->handler, it->hold};
    }
    return {nullptr, nullptr};
}

Answer Server::Impl::unscripted(const RecordedRequest& request) const {
    std::shared_ptr<LocalService> service;
    {
        std::lock_guard lock(routes_mutex);
        service = local;
    }
    if (service) {
        if (auto answer = service->answer(request)) return std::move(*answer);
    }
    return no_route();
}

bool Server::Impl::wait_out(std::chrono::milliseconds delay) const {
    const auto deadline = std::chrono::steady_clock::now() + delay;
    for (;;) {
        // Rounded up: poll() waits whole milliseconds, and the answer must not come early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return true;
        pollfd watched{stop_event, POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
        // Any readiness means the stop eventfd is readable; an interrupted poll recomputes what is
        // left and waits again.
        if (ready > 0) return false;
        if (ready < 0 && errno != EINTR) return false;
    }
}

void Server::Impl::serve(int fd) {
    wire::Connection connection(fd, limits, stop_event);
    while (!stopping.load()) {
        auto request = connection.read_request();
        if (!request) {
            // A request the wire refuses is answered with a refusal that announces the close, and
            // it is never recorded or logged.
            if (request.error().answered()) {
                (void)connection.write_all(wire::serialise(wire::refusal_answer(request.error()), true));
                connection.finish_sending(kLingerMilliseconds);
            }
            return;
        }
        // The request is recorded and logged before any hold, delay or answer, so a test sees it
        // even when its answer is held back.
        record(*request);

        auto [handler, hold] = route_for(*request);
        // A hold that ends any way but Released closes the connection with no answer written.
        if (hold && hold->wait(fd, stop_event) != Hold::Outcome::Released) return;
        const Answer answer = handler ? handler(*request) : unscripted(*request);
        if (answer.delay.count() > 0 && !wait_out(answer.delay)) return;

        if (answer.raw) {
            (void)connection.write_all(*answer.raw);
            connection.finish_sending(kLingerMilliseconds);
            return;
        }
        // For example, a declared length of 100 with a 40-byte body is cut off: the connection
        // closes after the 40 bytes, so the client sees a short body.
        const bool cut_off = answer.declared_length && *answer.declared_length > answer.body.size();
        const bool close = cut_off || !wire::wants_keep_alive(*request);
        // A cut-off answer does not announce the close: it is meant to look like a dropped connection.
        if (!connection.write_all(wire::serialise(answer, close && !cut_off))) return;
        if (close) {
            connection.finish_sending(kLingerMilliseconds);
            return;
        }
    }
}

Server::Server(Limits limits) : impl_(std::make_unique<Impl>(limits)) {}

Server::~Server() { stop(); }

std::expected<void, std::string> Server::start(std::uint16_t port) {
    Impl& s = *impl_;
    // A server starts once: a second start fails even after stop, because started is never reset.
    if (s.started) return std::unexpected("the server was started already");
    auto failure = [&](const char* what) {
        std::string text = std::string(what) + ": " + std::strerror(errno);
        if (s.listener >= 0) ::close(s.listener);
        s.listener = -1;
        return std::unexpected(std::move(text));
    };
    s.listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s.listener < 0) return failure("socket");
    const int yes = 1;
    ::setsockopt(s.listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Only the loopback address is bound. A port of 0 lets the system choose, and getsockname then
    // reads back the port it chose.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(s.listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return failure("bind");
    if (::listen(s.listener, SOMAXCONN) != 0) return failure("listen");
    socklen_t length = sizeof address;
    if (::getsockname(s.listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) return failure("getsockname");
    s.port = ntohs(address.sin_port);
    s.stop_event = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (s.stop_event < 0) return failure("eventfd");
    s.finished_event = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (s.finished_event < 0) return failure("eventfd");
    s.started = true;
    // The acceptor is started only after every descriptor exists, so accept_loop never polls an
    // unopened eventfd.
    s.acceptor = std::thread([&s] { s.accept_loop(); });
    return {};
}

void Server::stop() {
    Impl& s = *impl_;
    // exchange makes stop run once, even when it is called again from the destructor or from two
    // threads.
    if (!s.started || s.stopping.exchange(true)) return;
    const std::uint64_t one = 1;
    // Nothing reads the stop eventfd, so it stays readable and every later poll on it returns at
    // once.
    [[maybe_unused]] const auto written = ::write(s.stop_event, &one, sizeof one);
    // The acceptor is joined first, so no slot is added while the loop below walks the list
    // without the lock.
    s.acceptor.join();
    {
        std::lock_guard lock(s.connections_mutex);
        // Shutting each socket down wakes a thread blocked reading it, so the joins below can
        // finish.
        for (auto& slot : s.connections) ::shutdown(slot->fd, SHUT_RDWR);
    }
    for (auto& slot : s.connections) {
        slot->thread.join();
        ::close(slot->fd);
    }
    s.connections.clear();
    ::close(s.listener);
    ::close(s.stop_event);
    ::close(s.finished_event);
    s.listener = -1;
    s.stop_event = -1;
    s.finished_event = -1;
}

std::uint16_t Server::port() const { return impl_->port; }

std::string Server::base_url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

void Server::on(std::string method, std::string pattern, Answer answer) {
    on(std::move(method), std::move(pattern), [answer = std::move(answer)](const RecordedRequest&) { return answer; });
}

void Server::on(std::string method, std::string pattern, Handler handler) {
    std::lock_guard lock(impl_->routes_mutex);
    impl_->routes.push_back({std::move(method), std::move(pattern), std::move(handler), nullptr});
}

void Server::redirect_chain(std::string method, std::string pattern, int hops, Answer final_answer) {
    if (hops <= 0) {
        on(std::move(method), std::move(pattern), std::move(final_answer));
        return;
    }
    // With hops 2: pattern redirects to pattern?hop=1, which redirects to pattern?hop=2, which
    // gives final_answer. Only the first route keeps the given method; the hop routes answer any
    // method.
    on(method, pattern, Answer::redirect(with_hop(pattern, 1)));
    for (int hop = 1; hop < hops; ++hop) on("*", with_hop(pattern, hop), Answer::redirect(with_hop(pattern, hop + 1)));
    on("*", with_hop(pattern, hops), std::move(final_answer));
}

std::shared_ptr<Hold> Server::hold(std::string method, std::string pattern, Answer answer) {
    auto gate = std::make_shared<Hold>();
    std::lock_guard lock(impl_->routes_mutex);
    // The gate is stored with the route and also returned, so the caller can later release the
    // requests it holds.
    impl_->routes.push_back({std::move(method), std::move(pattern),
                             [answer = std::move(answer)](const RecordedRequest&) { return answer; }, gate});
    return gate;
}

void Server::clear_routes() {
    std::lock_guard lock(impl_->routes_mutex);
    impl_->routes.clear();
    impl_->local.reset();
}

std::shared_ptr<LocalService> Server::serve_local(Account account) {
    auto service = std::make_shared<LocalService>(std::move(account));
    std::lock_guard lock(impl_->routes_mutex);
    // Connections that already copied the previous service keep it through their shared_ptr until
    // they are done with it.
    impl_->local = service;
    return service;
}

std::shared_ptr<AccountService> Server::serve_account(Account account) {
    return serve_local(std::move(account))->account();
}

std::optional<std::string> Server::set_request_log(RequestLogOptions options) {
    return impl_->log.configure(std::move(options));
}

void Server::log_note(std::string_view line) { impl_->log.note(line); }

void Server::keep_requests(bool keep) {
    std::lock_guard lock(impl_->record_mutex);
    impl_->keep_requests = keep;
    // Swapping with an empty vector frees the stored requests' memory as well, which clear would
    // keep as capacity.
    if (!keep) std::vector<RecordedRequest>().swap(impl_->requests);
}

std::vector<RecordedRequest> Server::requests() const {
    std::lock_guard lock(impl_->record_mutex);
    return impl_->requests;
}

std::size_t Server::request_count() const {
    std::lock_guard lock(impl_->record_mutex);
    return impl_->requests.size();
}

bool Server::wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(impl_->record_mutex);
    // True when at least count requests were kept within the limit; requests that are not kept
    // never count.
    return impl_->recorded.wait_for(lock, limit, [&] { return impl_->requests.size() >= count; });
}

void Server::clear_requests() {
    std::lock_guard lock(impl_->record_mutex);
    impl_->requests.clear();
}

std::size_t Server::connections_accepted() const { return impl_->accepted.load(); }

std::size_t Server::connections_open() const {
    std::lock_guard lock(impl_->connections_mutex);
    // A slot whose thread is done but which is not yet reaped is not counted as open.
    return static_cast<std::size_t>(
        std::ranges::count_if(impl_->connections, [](const auto& slot) { return !slot->done.load(); }));
}

}  // namespace orvan::local_service
