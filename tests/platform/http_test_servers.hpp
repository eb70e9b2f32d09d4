// Servers on 127.0.0.1 for the HTTP client tests, and a way to run send()
// to the end from a test.
//
//   RawServer server([](RawConnection& c) {
//       auto request = c.read_request();             // what came over the wire
//       c.write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
//   });
//   auto outcome = send_now({.method = "GET", .url = server.url("/x")});
//
// RawServer hands every accepted connection to a handler on its own thread,
// for wire-level checks and misbehaving peers; LibServer runs a cpp-httplib
// server for ordinary routes.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/async/queue_executor.hpp"
#include "platform/http/http_client.hpp"

namespace orvan::http::testing {

inline std::expected<Response, Failure> send_now(Request request) {
    orvan::async::QueueExecutor executor;
    return orvan::async::run_to_completion(executor, send(std::move(request)));
}

// A request as it arrived: the request line, the header fields in order (names
// as sent) and the body.
struct WireRequest {
    std::string head;  // the raw bytes up to and including the blank line
    std::string request_line;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    static std::string lower(std::string_view text) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    std::vector<std::string> values(std::string_view name) const {
        std::vector<std::string> out;
        for (const auto& [n, v] : headers) {
            if (lower(n) == lower(name)) out.push_back(v);
        }
        return out;
    }
    std::size_t count(std::string_view name) const { return values(name).size(); }
};

class RawConnection {
public:
    explicit RawConnection(int fd) : fd_(fd) {}

    // Reads one request head and a body of its Content-Length. Nothing when
    // the peer closes first.
    std::optional<WireRequest> read_request() {
        std::size_t head_end;
        while ((head_end = buffer_.find("\r\n\r\n")) == std::string::npos) {
            if (!receive_more()) return std::nullopt;
        }
        WireRequest request;
        request.head = buffer_.substr(0, head_end + 4);
        std::string_view head(buffer_.data(), head_end);
        auto line_end = head.find("\r\n");
        request.request_line = std::string(head.substr(0, line_end));
        while (line_end != std::string_view::npos) {
            head.remove_prefix(line_end + 2);
            line_end = head.find("\r\n");
            const auto line = head.substr(0, line_end);
            const auto colon = line.find(':');
            std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
            request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
        }
        buffer_.erase(0, head_end + 4);
        std::size_t length = 0;
        if (const auto lengths = request.values("Content-Length"); !lengths.empty()) {
            length = std::stoul(lengths.front());
        }
        while (buffer_.size() < length) {
            if (!receive_more()) return std::nullopt;
        }
        request.body = buffer_.substr(0, length);
        buffer_.erase(0, length);
        return request;
    }

    bool write(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    // True once the peer has closed its side (reads end), false on timeout.
    bool wait_for_peer_close(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        char scratch[4096];
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = ::recv(fd_, scratch, sizeof scratch, 0);
            if (n <= 0) return true;
        }
        return false;
    }

private:
    bool receive_more() {
        char chunk[65536];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    int fd_;
    std::string buffer_;
};

class RawServer {
public:
    using Handler = std::function<void(RawConnection&)>;

    explicit RawServer(Handler handler) : handler_(std::move(handler)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listener_ < 0) std::abort();
        const int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::abort();
        if (::listen(listener_, 16) != 0) std::abort();
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { accept_loop(); });
    }

    ~RawServer() {
        stopping_ = true;
        acceptor_.join();
        {
            std::lock_guard lock(mutex_);
            for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
        }
        for (auto& t : connections_) t.join();
        ::close(listener_);
    }

    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    int port() const { return port_; }
    std::string url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }
    int accepted() const { return accepted_; }

private:
    void accept_loop() {
        while (!stopping_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            ++accepted_;
            std::lock_guard lock(mutex_);
            open_.push_back(fd);
            connections_.emplace_back([this, fd] {
                RawConnection connection(fd);
                handler_(connection);
                ::shutdown(fd, SHUT_RDWR);
                std::lock_guard inner(mutex_);
                std::erase(open_, fd);
                ::close(fd);
            });
        }
    }

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<int> open_;
    std::vector<std::thread> connections_;
};

// A cpp-httplib server (plain or TLS) listening on 127.0.0.1 for the life of this object.
template <class Server = httplib::Server>
class LibServer {
public:
    template <class... Args>
    explicit LibServer(Args&&... args) : server_(std::forward<Args>(args)...) {}

    // Call after adding the routes.
    void start() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) std::abort();
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LibServer() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    Server& server() { return server_; }
    int port() const { return port_; }
    std::string url(std::string_view path, std::string_view scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }

private:
    Server server_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace orvan::http::testing
