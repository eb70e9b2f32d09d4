// A plain socket client for the local service's own tests: bytes out, bytes
// back, nothing interpreted on the way.
//
//   Socket client(service.port());
//   client.send("GET /x HTTP/1.1\r\nConnection: close\r\n\r\n");
//   std::string response = client.read_to_close();
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

namespace orvan::local_service {

class Socket {
public:
    // `receive_buffer` (bytes, 0: the system's): set before connecting, so
    // that the window the server sees is that small from the start.
    explicit Socket(std::uint16_t port, int receive_buffer = 0) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        if (receive_buffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Socket() { close(); }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    bool connected() const { return connected_; }
    void send(std::string_view bytes) {
        while (!bytes.empty()) {
            const auto n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            ASSERT_GT(n, 0);
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    // Everything until the server closes (or `limit` passes), resting
    // `pause` after each read: a slow reader.
    std::string read_to_close(std::chrono::milliseconds limit = std::chrono::seconds(5),
                              std::chrono::milliseconds pause = {}) {
        std::string out;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        char chunk[4096];
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const auto n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            out.append(chunk, static_cast<std::size_t>(n));
            if (pause.count() > 0) std::this_thread::sleep_for(pause);
        }
        return out;
    }
    // One response with a Content-Length body, leaving the connection open.
    std::string read_response() {
        std::string out;
        char chunk[4096];
        for (;;) {
            const auto head_end = out.find("\r\n\r\n");
            if (head_end != std::string::npos) {
                const auto at = out.find("Content-Length: ");
                const auto length = std::stoul(out.substr(at + 16));
                if (out.size() >= head_end + 4 + length) return out;
            }
            const auto n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) return out;
            out.append(chunk, static_cast<std::size_t>(n));
        }
    }

private:
    int fd_;
    bool connected_ = false;
};

inline std::string body_of(const std::string& response) { return response.substr(response.find("\r\n\r\n") + 4); }

}  // namespace orvan::local_service
