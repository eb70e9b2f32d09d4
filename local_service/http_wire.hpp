// The server's side of HTTP/1.1 on one connection: reading requests
// (head, then a Content-Length or chunked body) and writing answers. Used by
// server.cpp only.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "local_service/answer.hpp"
#include "local_service/recorded_request.hpp"

namespace orvan::local_service::wire {

enum class ReadError {
    Closed,     // the peer closed (or the service is stopping) before a whole request came
    Malformed,  // not HTTP/1.x; answered with 400 and closed
};

class Connection {
public:
    explicit Connection(int fd) : fd_(fd) {}

    [[nodiscard]] std::expected<RecordedRequest, ReadError> read_request();
    [[nodiscard]] bool write_all(std::string_view bytes);

    // Stops sending, then waits (at most `limit_ms`) for the client to close,
    // so that closing does not reset the connection under data still unread.
    void finish_sending(int limit_ms);

    int fd() const { return fd_; }

private:
    bool receive_more();
    std::expected<std::string, ReadError> read_chunked_body();

    int fd_;
    std::string buffer_;
};

// Whether the client asked to keep the connection open after this request.
[[nodiscard]] bool wants_keep_alive(const RecordedRequest& request);

// The status line, headers and body of an ordinary answer.
[[nodiscard]] std::string serialise(const Answer& answer, bool close_after);

}  // namespace orvan::local_service::wire
