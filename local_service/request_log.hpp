// The local service's log of what it received, one line per request:
//
//   POST /api/auth/login authorization=no body={"email":"a@b.c","password":"[redacted]"}
//
// Standard output gets the method, the target and whether an Authorization
// header came; a log file gets the body as well, on the same line (line
// breaks, carriage returns and backslashes escaped). Secrets stay out of
// both: the Authorization value is never written, and a JSON body's
// "password" and "api_key" members are replaced by "[redacted]".
#pragma once

#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "local_service/recorded_request.hpp"

namespace orvan::local_service {

struct RequestLogOptions {
    bool standard_output = false;
    std::optional<std::string> file;  // appended to
};

[[nodiscard]] std::string log_line(const RecordedRequest& request, bool with_body);

// The body with the values of its top-level "password" and "api_key" members
// redacted (as compact JSON in the body's member order); any other body unchanged.
[[nodiscard]] std::string redact_body(const std::string& body);

class RequestLog {
public:
    RequestLog() = default;
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    // An error text when the file cannot be opened for appending.
    [[nodiscard]] std::optional<std::string> configure(RequestLogOptions options);
    void write(const RecordedRequest& request);

private:
    std::mutex mutex_;
    bool standard_output_ = false;
    std::FILE* file_ = nullptr;
};

}  // namespace orvan::local_service
