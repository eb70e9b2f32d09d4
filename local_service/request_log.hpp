// The local service's log of what it received, one line per request:
//
//   POST /api/auth/login authorization=no body={"email":"a@b.c","password":"[redacted]"}
//   POST /api/auth/login authorization=no body=(31 bytes that did not parse as JSON)
//
// Standard output gets the method, the target and whether an Authorization
// header came; a log file gets the body as well, on the same line. Secrets
// stay out of both. The Authorization value is never written. A body is
// written only as the JSON it parsed to (compact, members in their order),
// with the value of every "password", "api_key" and "token" member, at any
// depth, replaced by "[redacted]"; and since an array carries no names, in
// the body of an operation whose record has a secret field every array has
// its element at that field's position (Operation::secret_positions)
// replaced too, so the array form of a login or a provider is covered. A body
// that does not parse, or nests deeper than kBodyNesting, is written as its
// length only; an empty one as nothing. Answers are not logged.
//
// The body limit (limits.hpp) bounds what one request adds to the file: a
// body's JSON written back is no longer than its text but for the redacted
// values, so about 1 MiB, and under 3 MiB for a body made of nothing but
// one-byte secrets (each becomes the 12 bytes of "[redacted]").
#pragma once

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "local_service/recorded_request.hpp"

namespace orvan::local_service {

struct RequestLogOptions {
    bool standard_output = false;
    std::optional<std::string> file;  // appended to
};

[[nodiscard]] std::string log_line(const RecordedRequest& request, bool with_body,
                                   std::span<const std::size_t> secret_positions = {});

// The body as it is logged (see above): its JSON with the secrets redacted,
// its length when it does not parse, nothing when it is empty.
[[nodiscard]] std::string logged_body(std::string_view body, std::span<const std::size_t> secret_positions = {});

class RequestLog {
public:
    RequestLog() = default;
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    // An error text when the file cannot be opened for appending.
    [[nodiscard]] std::optional<std::string> configure(RequestLogOptions options);
    void write(const RecordedRequest& request, std::span<const std::size_t> secret_positions = {});

private:
    std::mutex mutex_;
    bool standard_output_ = false;
    std::FILE* file_ = nullptr;
};

}  // namespace orvan::local_service
