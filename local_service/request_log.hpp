// The local service's log of what it received, one line per request:
//
//   POST /api/auth/login authorization=no body={"email":"a@b.c","password":"[redacted]"}
//   POST /api/auth/login authorization=no body=(31 bytes that did not parse as JSON)
//   GET /api/x?token=[redacted]&page=2 authorization=yes body=
//
// Standard output gets the method, the target and whether an Authorization
// header came; a log file gets the body as well, on the same line. Secrets
// stay out of both. The Authorization value is never written. A secret name
// is "password", "api_key" or "token" in any letter case. In the target, the
// value of every query parameter with a secret name (percent-decoded) is
// replaced by "[redacted]". A body is written only as the JSON it parsed to
// (compact, members in their order), with the value of every member with a
// secret name, at any depth, replaced by "[redacted]". An array carries no
// names, so arrays are written by what the service knows of the request:
//   - in the body of an operation whose record has secret fields, every
//     array has its elements at those fields' positions redacted
//     (Operation::secret_positions), which covers the array form of a login
//     or a provider;
//   - in the body of any other operation, a body that is itself an array is
//     written as its length only ("[array of 2 elements]"): no operation
//     takes one, so it is a record's array form sent to the wrong place;
//     arrays inside an object are written as they are;
//   - in a request that no operation answers (an unknown path or method),
//     every array is written as its length only.
// A body that does not parse, or nests deeper than kBodyNesting, is written
// as its length only; an empty one as nothing. Answers are not logged.
//
// The body limit (limits.hpp) bounds what one request adds to the file: a
// body's JSON written back is no longer than its text but for the redacted
// values and the counted arrays, so about 1 MiB; under 3 MiB for a body made
// of nothing but one-byte secrets (each becomes the 12 bytes of
// "[redacted]"), and 4.5 MiB at most for one made of nothing but empty
// arrays in a request no operation answers (each "":[] becomes
// "":"[array of 0 elements]").
#pragma once

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "local_service/recorded_request.hpp"

namespace orvan::local_service {

struct RequestLogOptions {
    bool standard_output = false;
    std::optional<std::string> file;  // appended to
};

// What the service knows of a request's body: where its operation's record
// keeps secret fields in its array form (Operation::secret_positions, empty
// for a record without any), or nothing when no operation answers the request.
using SecretPositions = std::optional<std::vector<std::size_t>>;

[[nodiscard]] std::string log_line(const RecordedRequest& request, bool with_body,
                                   const SecretPositions& secret_positions = std::nullopt);

// The target as it is logged: the values of secret query parameters redacted.
[[nodiscard]] std::string logged_target(std::string_view target);

// The body as it is logged (see above): its JSON with the secrets redacted,
// its length when it does not parse, nothing when it is empty.
[[nodiscard]] std::string logged_body(std::string_view body, const SecretPositions& secret_positions = std::nullopt);

class RequestLog {
public:
    RequestLog() = default;
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    // An error text when the file cannot be opened for appending.
    [[nodiscard]] std::optional<std::string> configure(RequestLogOptions options);
    void write(const RecordedRequest& request, const SecretPositions& secret_positions = std::nullopt);

private:
    std::mutex mutex_;
    bool standard_output_ = false;
    std::FILE* file_ = nullptr;
};

}  // namespace orvan::local_service
