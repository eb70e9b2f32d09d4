// Reads an operation's JSON body member by member, keeping the first
// refusal: a body that is no JSON object, a required member that is missing
// or of the wrong type, a required text that is empty. Later reads after a
// refusal give empty values, so a handler reads everything and checks once.
//
//   BodyFields body(call.request.body);
//   const std::string title = body.filled_text("title");
//   const std::int64_t deadline = body.integer("deadline_ms");
//   if (auto refused = body.refusal()) return std::unexpected(*refused);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "local_service/limits.hpp"
#include "local_service/reply.hpp"

namespace orvan::local_service {

// A request body's JSON, discarded (`is_discarded()`) when the text is no
// JSON or nests deeper than kBodyNesting: what is kept is written back in
// answers, and a deeper tree would take the writer's recursion past the
// thread's stack.
[[nodiscard]] Json parse_body(std::string_view body);

class BodyFields {
public:
    explicit BodyFields(std::string_view body);

    [[nodiscard]] std::string text(std::string_view key);         // required, may be empty
    [[nodiscard]] std::string filled_text(std::string_view key);  // required, not empty
    [[nodiscard]] std::optional<std::string> optional_text(std::string_view key);
    [[nodiscard]] std::int64_t integer(std::string_view key);  // required, signed 64-bit
    [[nodiscard]] bool boolean(std::string_view key);          // required
    [[nodiscard]] std::optional<bool> optional_boolean(std::string_view key);
    // Any JSON value, null when absent.
    [[nodiscard]] Json value(std::string_view key) const;
    // Whether the member is there at all, null included.
    [[nodiscard]] bool has(std::string_view key) const { return body_.contains(key); }

    [[nodiscard]] const std::optional<Refusal>& refusal() const { return refusal_; }

private:
    const Json* member(std::string_view key);  // none (and a refusal) when missing
    void refuse(std::string message);

    Json body_;
    std::optional<Refusal> refusal_;
};

}  // namespace orvan::local_service
