// What an operation of the local service gives back: its `data`, or a
// refusal with the envelope's code and message. The service turns either
// into the envelope in one place (`envelope_of`): code 0 and "ok" with the
// data, or the refusal's code and message without data.
//
//   Reply answer_forget(...) {
//       if (subject.empty()) return std::unexpected(bad_request("`subject` must not be empty"));
//       return Json{{"cleared", 2}, {"note", "gone for good"}};
//   }
#pragma once

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "local_service/answer.hpp"

namespace orvan::local_service {

// Members stay in the order they were added, as a service writes its records.
using Json = nlohmann::ordered_json;

struct Refusal {
    int code = 400;
    std::string message;
    int http_status = 200;  // the status line's; most refusals travel as HTTP 200 with their code
};

using Reply = std::expected<Json, Refusal>;

[[nodiscard]] Refusal bad_request(std::string message);  // code 400
[[nodiscard]] Refusal not_found(std::string message);    // code 404

[[nodiscard]] Answer envelope_of(const Reply& reply);

// Compact JSON text; bytes that are not UTF-8 replaced, not thrown on.
[[nodiscard]] std::string json_text(const Json& value);

}  // namespace orvan::local_service
