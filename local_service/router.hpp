// The local service's table of operations, found by method and path. A path
// template is split into segments; "{}" stands for one segment of any text
// (the empty one included), handed to the operation percent-decoded.
//
//   router.add({.name = "consent_revoke", .method = "DELETE",
//               .path = "/api/kernel/consents/{}/revoke", .access = Access::token,
//               .handler = [](const OperationCall& call) { ... call.ids[0] ... }});
//   auto found = router.find("DELETE", "/api/kernel/consents/c%2F1/revoke");  // ids {"c/1"}
//
// Literal segments are compared after decoding as well, so "/api/kernel/%61udit"
// is the audit path; an encoded slash stays inside its segment.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "local_service/recorded_request.hpp"
#include "local_service/reply.hpp"

namespace orvan::local_service {

struct OperationCall {
    const RecordedRequest& request;
    std::vector<std::string> ids;  // the "{}" segments, decoded, in path order
};

using OperationHandler = std::function<Reply(const OperationCall&)>;

// Whether the operation needs an issued token ("Authorization: Bearer …").
enum class Access { open, token };

struct Operation {
    std::string name;  // as the console's operations are named: "audit_list"
    std::string method;
    std::string path;
    Access access = Access::token;
    OperationHandler handler;
    // Where the secret fields of its body's record (a password, an API key)
    // stand in the record's array form, from 0: the request log redacts them
    // there, an array carrying no names.
    std::vector<std::size_t> secret_positions = {};
};

struct RouteMatch {
    const Operation* operation;
    std::vector<std::string> ids;
};

enum class RouteMiss {
    unknown_path,    // no operation has this path
    wrong_method,    // some operation has the path, none with this method
    malformed_path,  // a "%" not followed by two hexadecimal digits
};

class Router {
public:
    void add(Operation operation);

    // `path` is the request target up to its "?".
    [[nodiscard]] std::expected<RouteMatch, RouteMiss> find(std::string_view method, std::string_view path) const;
    [[nodiscard]] bool has(std::string_view name) const;
    // The found operation's secret_positions; nothing for a request of no operation.
    [[nodiscard]] std::optional<std::vector<std::size_t>> secret_positions(std::string_view method,
                                                                           std::string_view path) const;

private:
    struct Entry {
        Operation operation;
        std::vector<std::string> segments;  // "{}" for a placeholder
    };
    std::vector<Entry> entries_;
};

// "%XX" decoded; none when a "%" is not followed by two hexadecimal digits.
[[nodiscard]] std::optional<std::string> percent_decode(std::string_view text);

// The path's segments between "/", each decoded: "/a/b%2Fc" gives {"a", "b/c"}.
[[nodiscard]] std::optional<std::vector<std::string>> decoded_segments(std::string_view path);

// The decoded value of the first `key=…` of a query ("limit=100&offset=0"); none when
// the key is absent. A value with a bad "%" escape is given as it stands.
[[nodiscard]] std::optional<std::string> query_value(std::string_view query, std::string_view key);

}  // namespace orvan::local_service
