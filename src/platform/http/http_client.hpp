// The HTTPS client: one request, one connection, run off the main thread.
//
//   http::Request request{.method = "GET", .url = "https://orvan.example/api/health"};
//   request.headers.push_back({"Accept", "application/json"});
//   auto outcome = co_await http::send(std::move(request));
//   if (!outcome) show(outcome.error().description);
//
// Every call builds its own client: no connection, cookie or session
// survives it. HTTP/1.1 only; TLS 1.2 or 1.3 verified against the root
// authorities built into the binary; up to 10 redirects; no time limits;
// no compression; proxies only from HTTP_PROXY, HTTPS_PROXY, ALL_PROXY and
// NO_PROXY. A body longer than kMaxResponseBodyBytes is not read on: the
// request fails at the body stage. Dropping the awaiting task aborts the request.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async/task.hpp"

namespace orvan::http {

// Far above any answer of the service; a peer that sends more would only
// fill the memory.
inline constexpr std::size_t kMaxResponseBodyBytes = std::size_t{32} * 1024 * 1024;
inline constexpr std::string_view kBodyTooLargeText = "error reading response body: larger than 32 MiB";

struct Header {
    std::string name;
    std::string value;
};

struct Request {
    std::string method;  // "GET", "POST", "PUT" or "DELETE"
    std::string url;     // parsed by WHATWG URL rules when sent
    // Sent in this order. An "Accept" header here replaces the default "Accept: */*".
    std::vector<Header> headers;
    std::optional<std::string> body;
};

struct Response {
    int status = 0;
    std::string body;  // raw bytes, read whole (at most kMaxResponseBodyBytes)
};

struct Failure {
    enum class Stage {
        Send,  // the request could not be built or sent, or no response head came
        Body,  // the head came, reading the body failed
    };
    Stage stage;
    // "builder error", "error sending request for url (…)", "error following
    // redirect for url (…)", "error decoding response body", kBodyTooLargeText.
    std::string description;
};

[[nodiscard]] orvan::async::Task<std::expected<Response, Failure>> send(Request request);

}  // namespace orvan::http
