#include "local_service/http_wire.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <charconv>
#include <chrono>

namespace orvan::local_service::wire {

namespace {

// Larger heads are no client of ours.
constexpr std::size_t kMaxHeadBytes = 1 << 20;

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool contains_token(std::string_view list, std::string_view token) {
    while (!list.empty()) {
        const auto comma = list.find(',');
        if (same_header_name(trim_blanks(list.substr(0, comma)), token)) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

std::string_view default_reason(int status) { return status == 200 ? "OK" : "Scripted"; }

}  // namespace

bool Connection::receive_more() {
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n > 0) {
            buffer_.append(chunk, static_cast<std::size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

std::expected<RecordedRequest, ReadError> Connection::read_request() {
    std::size_t head_end;
    while ((head_end = buffer_.find("\r\n\r\n")) == std::string::npos) {
        if (buffer_.size() > kMaxHeadBytes) return std::unexpected(ReadError::Malformed);
        if (!receive_more()) return std::unexpected(ReadError::Closed);
    }
    std::string_view head(buffer_.data(), head_end);
    RecordedRequest request;
    request.head = buffer_.substr(0, head_end + 4);

    auto line_end = head.find("\r\n");
    const std::string_view request_line = head.substr(0, line_end);
    const auto first_space = request_line.find(' ');
    const auto last_space = request_line.rfind(' ');
    if (first_space == std::string_view::npos || last_space == first_space) {
        return std::unexpected(ReadError::Malformed);
    }
    request.method = std::string(request_line.substr(0, first_space));
    request.target = std::string(request_line.substr(first_space + 1, last_space - first_space - 1));
    request.version = std::string(request_line.substr(last_space + 1));
    if (!request.version.starts_with("HTTP/1.")) return std::unexpected(ReadError::Malformed);

    while (line_end != std::string_view::npos) {
        head.remove_prefix(line_end + 2);
        line_end = head.find("\r\n");
        const std::string_view line = head.substr(0, line_end);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) return std::unexpected(ReadError::Malformed);
        request.headers.push_back(
            {std::string(line.substr(0, colon)), std::string(trim_blanks(line.substr(colon + 1)))});
    }
    buffer_.erase(0, head_end + 4);

    if (const auto expect = request.header("Expect"); expect && same_header_name(*expect, "100-continue")) {
        if (!write_all("HTTP/1.1 100 Continue\r\n\r\n")) return std::unexpected(ReadError::Closed);
    }

    if (const auto coding = request.header("Transfer-Encoding"); coding && contains_token(*coding, "chunked")) {
        auto body = read_chunked_body();
        if (!body) return std::unexpected(body.error());
        request.body = std::move(*body);
        return request;
    }
    std::size_t length = 0;
    if (const auto declared = request.header("Content-Length")) {
        const auto [end, error] = std::from_chars(declared->data(), declared->data() + declared->size(), length);
        if (error != std::errc() || end != declared->data() + declared->size()) {
            return std::unexpected(ReadError::Malformed);
        }
    }
    while (buffer_.size() < length) {
        if (!receive_more()) return std::unexpected(ReadError::Closed);
    }
    request.body = buffer_.substr(0, length);
    buffer_.erase(0, length);
    return request;
}

std::expected<std::string, ReadError> Connection::read_chunked_body() {
    std::string body;
    for (;;) {
        std::size_t line_end;
        while ((line_end = buffer_.find("\r\n")) == std::string::npos) {
            if (!receive_more()) return std::unexpected(ReadError::Closed);
        }
        std::size_t size = 0;
        const auto [end, error] = std::from_chars(buffer_.data(), buffer_.data() + line_end, size, 16);
        if (error != std::errc() || end == buffer_.data()) return std::unexpected(ReadError::Malformed);
        buffer_.erase(0, line_end + 2);
        if (size == 0) {
            // Trailer fields, if any, up to the empty line.
            std::size_t trailer_end;
            while ((trailer_end = buffer_.find("\r\n")) != 0) {
                if (trailer_end == std::string::npos) {
                    if (!receive_more()) return std::unexpected(ReadError::Closed);
                } else {
                    buffer_.erase(0, trailer_end + 2);
                }
            }
            buffer_.erase(0, 2);
            return body;
        }
        while (buffer_.size() < size + 2) {
            if (!receive_more()) return std::unexpected(ReadError::Closed);
        }
        body.append(buffer_, 0, size);
        buffer_.erase(0, size + 2);
    }
}

bool Connection::write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void Connection::finish_sending(int limit_ms) {
    ::shutdown(fd_, SHUT_WR);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    char scratch[4096];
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

}  // namespace orvan::local_service::wire
