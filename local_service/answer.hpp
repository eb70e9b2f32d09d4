// What the server sends back for a scripted route: an ordinary
// response, or one that misbehaves on purpose (a body cut off after the head,
// bytes written verbatim).
//
//   service.on("GET", "/api/health", Answer::data(R"({"ok":true})"));
//   service.on("GET", "/api/x", Answer::text(404, "not found"));
//   service.on("GET", "/api/cut", Answer::cut_off(200, R"({"code":0)", 100));
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "local_service/recorded_request.hpp"

namespace orvan::local_service {

struct Answer {
    int status = 200;
    // The reason phrase on the status line; empty gives "OK" for 200 and
    // "Scripted" otherwise (clients take the phrase from the code anyway).
    std::string reason;
    std::string body;
    // Sent after Content-Length; "Content-Type: application/json" is added
    // unless one is given here.
    std::vector<Header> headers;
    // Written as Content-Length instead of the body's size. When it is larger
    // than the body, the connection closes after the body: a cut-off answer.
    std::optional<std::size_t> declared_length;
    // Written byte for byte instead of a built response; the connection then closes.
    std::optional<std::string> raw;
    // How long the service waits before it sends the answer: a slow service.
    // Stopping the service cuts the wait short.
    std::chrono::milliseconds delay{0};

    // The service's envelope {"code":…,"message":…} with or without "data"
    // (its JSON text inserted as given).
    [[nodiscard]] static Answer envelope(int code, std::string_view message,
                                         std::optional<std::string_view> data_json = std::nullopt,
                                         int status = 200);
    // Success: code 0, message "ok", and the data.
    [[nodiscard]] static Answer data(std::string_view data_json);
    // Any status with a body of the caller's bytes.
    [[nodiscard]] static Answer text(int status, std::string body);
    [[nodiscard]] static Answer redirect(std::string location, int status = 302);
    // The head declares `declared_length` bytes, only `sent` follows, then the connection closes.
    [[nodiscard]] static Answer cut_off(int status, std::string sent, std::size_t declared_length);
    [[nodiscard]] static Answer raw_bytes(std::string bytes);
};

// A JSON string literal for `text` (quotes included), for building bodies.
[[nodiscard]] std::string json_quote(std::string_view text);

}  // namespace orvan::local_service
