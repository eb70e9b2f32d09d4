// One request as the server received it: the request line's parts,
// the header fields in arrival order with their names as sent (values without
// surrounding blanks, as HTTP reads them), the head's raw bytes, and the body
// bytes (Content-Length or chunked, decoded).
//
//   auto seen = service.requests().back();
//   EXPECT_EQ(seen.target, "/api/kernel/audit?limit=100&offset=0");
//   EXPECT_EQ(seen.header("Accept"), "application/json");
//   EXPECT_EQ(seen.header_count("Authorization"), 0u);
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvan::local_service {

struct Header {
    std::string name;
    std::string value;
    friend bool operator==(const Header&, const Header&) = default;
};

struct RecordedRequest {
    std::string method;
    std::string target;   // exactly as on the request line: a path, or an absolute http URL
    std::string version;  // "HTTP/1.1"
    std::vector<Header> headers;
    std::string head;  // request line and header lines as received, up to the blank line
    std::string body;

    // The target's path: up to the first "?" (the whole target when there
    // is none), after the scheme and authority of an absolute URL ("/" when
    // it has no path).
    [[nodiscard]] std::string_view path() const;
    // What follows the first "?", empty when there is none.
    [[nodiscard]] std::string_view query() const;
    // The path with "?" and the query when there is one: the target as a
    // path, whichever form it came in.
    [[nodiscard]] std::string path_and_query() const;

    // Header names compare without regard to ASCII case.
    [[nodiscard]] std::optional<std::string> header(std::string_view name) const;  // the first one
    [[nodiscard]] std::vector<std::string> header_values(std::string_view name) const;
    [[nodiscard]] std::size_t header_count(std::string_view name) const;
    [[nodiscard]] std::vector<std::string> header_names() const;  // in arrival order
};

[[nodiscard]] bool same_header_name(std::string_view a, std::string_view b);

// The path and query of a target in a form the service serves: all of an
// origin-form target ("/api/x?q=1"), what follows the authority of an
// absolute http URL ("http://host/api/x?q=1" gives "/api/x?q=1", and
// "http://host" gives ""); nothing for any other target.
[[nodiscard]] std::optional<std::string_view> origin_form_of(std::string_view target);

}  // namespace orvan::local_service
