// What the local service accepts from a client, in one place: every input
// has a bound, and passing it gets a clear status with an envelope whose code
// is that status (the connection then closes), never a bigger buffer. No
// operation's request comes near any of them.
//
//   Server service;                                          // these defaults
//   Server quick(Limits{.request_time = std::chrono::milliseconds(300)});
#pragma once

#include <chrono>
#include <cstddef>

namespace orvan::local_service {

struct Limits {
    // A body over it: 413, at once for a Content-Length (the body is not
    // read), as soon as a chunk would pass it for a chunked body.
    std::size_t body_bytes = 1 << 20;
    // The request line without its line end: 414.
    std::size_t request_line_bytes = 8 << 10;
    // The header section (its field lines with their line ends): more fields,
    // or more bytes: 431. The same bounds hold for a chunked body's trailers.
    std::size_t header_fields = 100;
    std::size_t header_bytes = 16 << 10;
    // A chunk-size line with its extensions, without its line end: 400.
    std::size_t chunk_line_bytes = 1 << 10;
    // From a request's first byte until its head and body are in: 408.
    std::chrono::milliseconds request_time{10'000};
    // A connection with no request begun: closed without an answer.
    std::chrono::milliseconds idle_time{30'000};
    // An answer that the client takes no byte of for this long: the
    // connection is closed, so that a client that never reads cannot keep
    // its thread.
    std::chrono::milliseconds send_time{10'000};
    // Connections served at once, one thread each; the others wait in the
    // listen queue until one ends.
    std::size_t connections = 64;
};

// How deep a request body's JSON may nest (arrays and objects): a deeper
// body is refused as "invalid request body" (code 400), as one that is no
// JSON, and the request log writes it as one that did not parse.
inline constexpr std::size_t kBodyNesting = 128;

}  // namespace orvan::local_service
