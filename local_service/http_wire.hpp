// The server's side of HTTP/1.1 on one connection: reading requests (head,
// then a Content-Length or chunked body) within the limits (limits.hpp) and
// writing answers. The request line is checked as RFC 9112 has it: a token
// for the method, a target of printable ASCII in origin or absolute form,
// HTTP/1.1 or HTTP/1.0; anything else is refused with 400. Used by
// server.cpp only.
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "local_service/answer.hpp"
#include "local_service/limits.hpp"
#include "local_service/recorded_request.hpp"

namespace orvan::local_service::wire {

// Why no request came: the client went, the server is stopping, or a
// connection stayed idle (status 0: nothing to answer), or what came is
// refused with `status` and `message`, after which the connection closes.
struct ReadFailure {
    int status = 0;
    std::string message;

    [[nodiscard]] bool answered() const { return status != 0; }
};

class Connection {
public:
    // `stop_event` turns readable when the server stops.
    Connection(int fd, const Limits& limits, int stop_event) : fd_(fd), stop_event_(stop_event), limits_(limits) {}

    [[nodiscard]] std::expected<RecordedRequest, ReadFailure> read_request();
    // False when the client went, the server is stopping, or the client took
    // nothing of it for `Limits::send_time`.
    [[nodiscard]] bool write_all(std::string_view bytes);

    // Stops sending, then waits (at most `limit_ms`) for the client to close,
    // reading and dropping what it still sends, so that closing does not
    // reset the connection under an answer still unread.
    void finish_sending(int limit_ms);

    int fd() const { return fd_; }

private:
    enum class Wait { ready, timed_out, stopped };
    // Until the socket is ready for `events` (or in error), the server
    // stops, or `deadline` passes.
    Wait wait_until_ready(short events, std::chrono::steady_clock::time_point deadline) const;
    enum class Received { data, closed, timed_out };
    // Appends what the client sent next, waiting until `deadline` at most.
    Received receive_more(std::chrono::steady_clock::time_point deadline);
    // More bytes of the request under way; a failure when none came in time.
    std::expected<void, ReadFailure> receive_more_of_request();
    // Reads up to the blank line that ends the section at the buffer's start:
    // a head (`request_line`: its first line is the request line) or a
    // chunked body's trailers. The offset just past that line.
    std::expected<std::size_t, ReadFailure> read_section(bool request_line);
    std::expected<std::string, ReadFailure> read_chunked_body();

    int fd_;
    int stop_event_;
    const Limits& limits_;
    std::string buffer_;
    std::chrono::steady_clock::time_point deadline_;  // of the request under way
};

// Whether the client asked to keep the connection open after this request.
[[nodiscard]] bool wants_keep_alive(const RecordedRequest& request);

// The status line, headers and body of an ordinary answer.
[[nodiscard]] std::string serialise(const Answer& answer, bool close_after);

// The answer to a refused request: the envelope {code, message} with the
// status as its code, and the status's own reason phrase.
[[nodiscard]] Answer refusal_answer(const ReadFailure& failure);

}  // namespace orvan::local_service::wire
