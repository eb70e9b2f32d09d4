#include "local_service/http_wire.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace orvan::local_service::wire {

namespace {

// A connection keeps a buffer this large between requests; a larger one,
// grown by a big body, is given back.
constexpr std::size_t kKeptBufferBytes = 64 << 10;

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The comma-separated elements of a field's values, blanks trimmed; they
// point into `values`.
std::vector<std::string_view> list_elements(std::span<const std::string> values) {
    std::vector<std::string_view> elements;
    for (const std::string_view value : values) {
        std::string_view rest = value;
        for (;;) {
            const auto comma = rest.find(',');
            elements.push_back(trim_blanks(rest.substr(0, comma)));
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    return elements;
}

bool contains_token(const std::string& list, std::string_view token) {
    return std::ranges::any_of(list_elements(std::span(&list, 1)),
                               [&](std::string_view element) { return same_header_name(element, token); });
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::unexpected<ReadFailure> refused(int status, std::string message) {
    return std::unexpected(ReadFailure{.status = status, .message = std::move(message)});
}

std::string_view default_reason(int status) { return status == 200 ? "OK" : "Scripted"; }

std::string_view reason_phrase(int status) {
    switch (status) {
        case 400: return "Bad Request";
        case 408: return "Request Timeout";
        case 413: return "Content Too Large";
        case 414: return "URI Too Long";
        case 431: return "Request Header Fields Too Large";
        case 501: return "Not Implemented";
        default: return "Refused";
    }
}

std::unexpected<ReadFailure> body_too_large(const Limits& limits) {
    return refused(413, "request body over " + std::to_string(limits.body_bytes) + " bytes");
}

// The length its Content-Length fields declare: several fields, or a list in
// one, count as one when every value is the same.
std::expected<std::uint64_t, ReadFailure> declared_length(const std::vector<std::string>& fields) {
    std::optional<std::uint64_t> length;
    for (const std::string_view element : list_elements(fields)) {
        if (element.empty() || !std::ranges::all_of(element, is_digit)) return refused(400, "invalid Content-Length");
        // Too many digits for 64 bits: more than any limit, whatever it is exactly.
        std::uint64_t value = std::numeric_limits<std::uint64_t>::max();
        (void)std::from_chars(element.data(), element.data() + element.size(), value);
        if (length && *length != value) return refused(400, "conflicting Content-Length values");
        length = value;
    }
    return *length;
}

// A chunk-size line without its line end: hexadecimal digits, then
// extensions after ";" (blanks allowed before it), which are ignored.
std::expected<std::uint64_t, ReadFailure> chunk_size(std::string_view line) {
    std::uint64_t size = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), size, 16);
    if (end == line.data()) return refused(400, "malformed chunk size");
    const std::string_view rest = trim_blanks(std::string_view(end, line.data() + line.size() - end));
    if ((!rest.empty() && rest.front() != ';') || rest.find('\r') != std::string_view::npos) {
        return refused(400, "malformed chunk size");
    }
    if (error == std::errc::result_out_of_range) return std::numeric_limits<std::uint64_t>::max();
    return size;
}

// RFC 9110's tchar: what a method (a token) is made of.
bool is_token_char(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c)) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Printable ASCII: no space, no control byte, nothing from 0x80 (a URI has
// no raw non-ASCII byte; clients percent-encode it).
bool is_target_char(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte < 0x7f;
}

// "method SP request-target SP HTTP-version", checked as RFC 9112 has it.
std::expected<void, ReadFailure> parse_request_line(std::string_view line, RecordedRequest& request) {
    const auto first_space = line.find(' ');
    const auto last_space = line.rfind(' ');
    if (first_space == std::string_view::npos || last_space == first_space) {
        return refused(400, "malformed request line");
    }
    const std::string_view method = line.substr(0, first_space);
    const std::string_view target = line.substr(first_space + 1, last_space - first_space - 1);
    const std::string_view version = line.substr(last_space + 1);
    if (method.empty() || !std::ranges::all_of(method, is_token_char)) {
        return refused(400, "request method is not a token");
    }
    // A space here is a second one in the line: a target the client did not percent-encode.
    if (!std::ranges::all_of(target, is_target_char)) {
        return refused(400, "request target holds a space, a control byte or a byte that is not ASCII");
    }
    // Authority form and asterisk form are a proxy's and OPTIONS's, neither of which the service is or offers;
    // absolute form a server must accept.
    if (!origin_form_of(target)) return refused(400, "request target is neither a path nor an http URL");
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return refused(400, "malformed request line");
    request.method = std::string(method);
    request.target = std::string(target);
    request.version = std::string(version);
    return {};
}

}  // namespace

Connection::Wait Connection::wait_until_ready(short events, std::chrono::steady_clock::time_point deadline) const {
    for (;;) {
        // Rounded up: poll() waits whole milliseconds, and a limit must not end early.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return Wait::timed_out;
        pollfd watched[2] = {{fd_, events, 0}, {stop_event_, POLLIN, 0}};
        const int ready = ::poll(watched, 2, static_cast<int>(std::min<long long>(left, INT_MAX)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || (watched[1].revents & POLLIN)) return Wait::stopped;
        if (ready > 0) return Wait::ready;
    }
}

Connection::Received Connection::receive_more(std::chrono::steady_clock::time_point deadline) {
    char chunk[65536];
    for (;;) {
        switch (wait_until_ready(POLLIN, deadline)) {
            case Wait::ready: break;
            case Wait::timed_out: return Received::timed_out;
            case Wait::stopped: return Received::closed;
        }
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            buffer_.append(chunk, static_cast<std::size_t>(n));
            return Received::data;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        return Received::closed;
    }
}

std::expected<void, ReadFailure> Connection::receive_more_of_request() {
    switch (receive_more(deadline_)) {
        case Received::data: return {};
        case Received::closed: return std::unexpected(ReadFailure{});
        case Received::timed_out: break;
    }
    return refused(408, "request not complete within " + std::to_string(limits_.request_time.count()) + " ms");
}

std::expected<std::size_t, ReadFailure> Connection::read_section(bool request_line) {
    std::size_t at = 0;          // the next byte to look at
    std::size_t line_start = 0;  // of the line under way
    std::size_t fields_start = request_line ? std::string::npos : 0;
    std::size_t fields = 0;
    for (;;) {
        for (; at < buffer_.size(); ++at) {
            const char c = buffer_[at];
            if (c == '\r') {
                if (at + 1 == buffer_.size()) break;  // its LF may be on the way
                if (buffer_[at + 1] != '\n') return refused(400, "CR without LF");
                continue;
            }
            if (c != '\n') continue;
            if (at == 0 || buffer_[at - 1] != '\r') return refused(400, "line end without CR");
            if (fields_start == std::string::npos) {
                if (at - 1 > limits_.request_line_bytes) {
                    return refused(414, "request line over " + std::to_string(limits_.request_line_bytes) + " bytes");
                }
                fields_start = at + 1;
            } else {
                if (at + 1 - fields_start > limits_.header_bytes) {
                    return refused(431, "header section over " + std::to_string(limits_.header_bytes) + " bytes");
                }
                if (at - 1 == line_start) return at + 1;  // the blank line
                if (++fields > limits_.header_fields) {
                    return refused(431, "more than " + std::to_string(limits_.header_fields) + " header fields");
                }
            }
            line_start = at + 1;
        }
        // Everything received is this section's line under way; a CR at its end may still become a line end.
        if (fields_start == std::string::npos && buffer_.size() > limits_.request_line_bytes + 1) {
            return refused(414, "request line over " + std::to_string(limits_.request_line_bytes) + " bytes");
        }
        if (fields_start != std::string::npos && buffer_.size() - fields_start > limits_.header_bytes) {
            return refused(431, "header section over " + std::to_string(limits_.header_bytes) + " bytes");
        }
        if (auto more = receive_more_of_request(); !more) return std::unexpected(more.error());
    }
}

std::expected<RecordedRequest, ReadFailure> Connection::read_request() {
    if (buffer_.empty() && receive_more(std::chrono::steady_clock::now() + limits_.idle_time) != Received::data) {
        return std::unexpected(ReadFailure{});  // gone, stopping, or idle too long: nothing to answer
    }
    deadline_ = std::chrono::steady_clock::now() + limits_.request_time;
    const auto head_end = read_section(/*request_line=*/true);
    if (!head_end) return std::unexpected(head_end.error());

    RecordedRequest request;
    request.head = buffer_.substr(0, *head_end);
    buffer_.erase(0, *head_end);
    // Every line of the head ends with CRLF now; the last one is the blank line.
    std::string_view lines(request.head);
    lines.remove_suffix(2);
    auto next_line = [&lines] {
        const auto end = lines.find("\r\n");
        const std::string_view line = lines.substr(0, end);
        lines.remove_prefix(end + 2);
        return line;
    };
    if (auto parsed = parse_request_line(next_line(), request); !parsed) return std::unexpected(parsed.error());
    while (!lines.empty()) {
        const std::string_view line = next_line();
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) return refused(400, "malformed header field");
        request.headers.push_back(
            {std::string(line.substr(0, colon)), std::string(trim_blanks(line.substr(colon + 1)))});
    }

    // The body's framing, checked before a 100 Continue invites the body.
    const bool chunked = request.header_count("Transfer-Encoding") > 0;
    const auto length_fields = request.header_values("Content-Length");
    std::uint64_t length = 0;
    if (chunked) {
        if (!length_fields.empty()) return refused(400, "Content-Length together with Transfer-Encoding");
        const auto coding_fields = request.header_values("Transfer-Encoding");
        const auto codings = list_elements(coding_fields);
        if (codings.size() != 1 || !same_header_name(codings.front(), "chunked")) {
            return refused(501, "transfer coding not implemented: only chunked is");
        }
    } else if (!length_fields.empty()) {
        const auto declared = declared_length(length_fields);
        if (!declared) return std::unexpected(declared.error());
        if (*declared > limits_.body_bytes) return body_too_large(limits_);
        length = *declared;
    }
    if (const auto expect = request.header("Expect"); expect && same_header_name(*expect, "100-continue")) {
        if (!write_all("HTTP/1.1 100 Continue\r\n\r\n")) return std::unexpected(ReadFailure{});
    }

    if (chunked) {
        auto body = read_chunked_body();
        if (!body) return std::unexpected(body.error());
        request.body = std::move(*body);
    } else {
        while (buffer_.size() < length) {
            if (auto more = receive_more_of_request(); !more) return std::unexpected(more.error());
        }
        request.body = buffer_.substr(0, length);
        buffer_.erase(0, length);
    }
    if (buffer_.capacity() > kKeptBufferBytes && buffer_.size() < kKeptBufferBytes) buffer_.shrink_to_fit();
    return request;
}

std::expected<std::string, ReadFailure> Connection::read_chunked_body() {
    std::string body;
    // Read up to here; dropped from the buffer only before it grows, so that
    // many small chunks do not move the rest of the buffer each time.
    std::size_t read = 0;
    auto receive = [&]() -> std::expected<void, ReadFailure> {
        buffer_.erase(0, read);
        read = 0;
        return receive_more_of_request();
    };
    for (;;) {
        std::size_t line_end;
        for (;;) {
            line_end = std::string_view(buffer_).substr(read, limits_.chunk_line_bytes + 2).find('\n');
            if (line_end != std::string_view::npos) break;
            if (buffer_.size() - read > limits_.chunk_line_bytes + 1) {
                return refused(400, "chunk-size line over " + std::to_string(limits_.chunk_line_bytes) + " bytes");
            }
            if (auto more = receive(); !more) return std::unexpected(more.error());
        }
        if (line_end == 0 || buffer_[read + line_end - 1] != '\r') return refused(400, "line end without CR");
        const std::string_view line(buffer_.data() + read, line_end - 1);
        if (line.size() > limits_.chunk_line_bytes) {
            return refused(400, "chunk-size line over " + std::to_string(limits_.chunk_line_bytes) + " bytes");
        }
        const auto size = chunk_size(line);
        if (!size) return std::unexpected(size.error());
        if (*size > limits_.body_bytes - body.size()) return body_too_large(limits_);
        read += line_end + 1;

        if (*size == 0) {
            buffer_.erase(0, read);
            // Trailer fields, if any, up to the blank line: read within the head's bounds, then dropped.
            const auto trailers_end = read_section(/*request_line=*/false);
            if (!trailers_end) return std::unexpected(trailers_end.error());
            buffer_.erase(0, *trailers_end);
            return body;
        }
        while (buffer_.size() - read < *size + 2) {
            if (auto more = receive(); !more) return std::unexpected(more.error());
        }
        if (buffer_.compare(read + *size, 2, "\r\n") != 0) return refused(400, "chunk data not followed by CRLF");
        body.append(buffer_, read, *size);
        read += *size + 2;
    }
}

bool Connection::write_all(std::string_view bytes) {
    // The limit counts from the last byte the client took, not from the
    // answer's start: a slow reader that keeps reading gets all of it.
    auto deadline = std::chrono::steady_clock::now() + limits_.send_time;
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            deadline = std::chrono::steady_clock::now() + limits_.send_time;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
        // Writable, or in an error that the next send reports.
        if (wait_until_ready(POLLOUT, deadline) != Wait::ready) return false;
    }
    return true;
}

void Connection::finish_sending(int limit_ms) {
    ::shutdown(fd_, SHUT_WR);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    char scratch[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return;
        if (::recv(fd_, scratch, sizeof scratch, 0) <= 0) return;
    }
}

bool wants_keep_alive(const RecordedRequest& request) {
    const auto connection = request.header("Connection");
    if (request.version == "HTTP/1.0") return connection && contains_token(*connection, "keep-alive");
    return !(connection && contains_token(*connection, "close"));
}

std::string serialise(const Answer& answer, bool close_after) {
    std::string out = "HTTP/1.1 " + std::to_string(answer.status) + " ";
    out += answer.reason.empty() ? default_reason(answer.status) : std::string_view(answer.reason);
    out += "\r\nContent-Length: ";
    out += std::to_string(answer.declared_length.value_or(answer.body.size()));
    out += "\r\n";
    bool has_content_type = false;
    for (const auto& header : answer.headers) has_content_type |= same_header_name(header.name, "Content-Type");
    if (!has_content_type) out += "Content-Type: application/json\r\n";
    for (const auto& header : answer.headers) out += header.name + ": " + header.value + "\r\n";
    if (close_after) out += "Connection: close\r\n";
    out += "\r\n";
    out += answer.body;
    return out;
}

Answer refusal_answer(const ReadFailure& failure) {
    Answer answer = Answer::envelope(failure.status, failure.message, std::nullopt, failure.status);
    answer.reason = std::string(reason_phrase(failure.status));
    return answer;
}

}  // namespace orvan::local_service::wire
