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
// as its length only; an empty one as nothing. Answers are not logged, nor
// are refused requests (limits.hpp).
//
// No byte a client sent reaches either output as something a terminal acts
// on, and one line stays one request:
//   - in the method and the target, every byte that is not printable ASCII
//     (a C0 control, the space, DEL, every byte from 0x80) and the backslash
//     are written as \xHH ("GET /x?a=\x1b[2K"), so an escape is told from
//     the text; the wire refuses a request line with any of them but the
//     backslash, and the log does not rely on it;
//   - in a body's texts and names, C0 controls, DEL and the C1 controls
//     (U+0080 to U+009F) are written as their JSON escapes ("\u001b",
//     "\u007f", "\u009b").
//
// Standard output is written by a thread of its own, from a queue of at
// most kStandardOutputQueue bytes: a reader that stops reading (a full pipe,
// a paused terminal) holds up that thread only. Answering goes on, as a
// server's does when its log cannot keep up: a line that finds the queue
// full is dropped and counted, and the count, "(N request lines not
// written: standard output was not taking them)", is queued before the next
// line that finds room, or last when the log closes.
// Closing the log (its server's end) waits at most kStandardOutputDrain for
// the queue to be written, then leaves the thread to end with the process.
// The file is written by the requests' threads, each line before its answer.
//
// The body limit (limits.hpp) bounds what one request adds to the file: a
// body's JSON written back is no longer than its text but for the redacted
// values, the counted arrays and the escaped controls, so about 1 MiB;
// under 3 MiB for a body made of nothing but one-byte secrets (each becomes
// the 12 bytes of "[redacted]"), 4.5 MiB for one made of nothing but empty
// arrays in a request no operation answers (each "":[] becomes
// "":"[array of 0 elements]"), and 6 MiB at most for one text of nothing
// but DEL (each byte becomes the 6 of \u007f).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <memory>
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

inline constexpr std::size_t kStandardOutputQueue = 1 << 20;
inline constexpr std::chrono::milliseconds kStandardOutputDrain{500};

// The target as it is logged: the values of secret query parameters
// redacted, the bytes a terminal could act on escaped.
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
    // A line of the program's own (its base URL) on standard output, in
    // order with the requests' lines; the caller vouches for its bytes.
    void note(std::string_view line);

private:
    class StandardOutput;

    std::mutex mutex_;
    std::shared_ptr<StandardOutput> standard_output_;
    std::FILE* file_ = nullptr;
};

}  // namespace orvan::local_service
