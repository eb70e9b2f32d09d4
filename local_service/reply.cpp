/*
 * Builds refusals and turns a Reply into the envelope: a refusal keeps its code, message and HTTP
 * status; data is written as compact JSON.
 */
#include "local_service/reply.hpp"

namespace orvan::local_service {

Refusal bad_request(std::string message) { return {.code = 400, .message = std::move(message)}; }

Refusal not_found(std::string message) { return {.code = 404, .message = std::move(message)}; }

// An indent of -1 gives one line; invalid UTF-8 becomes U+FFFD rather than an exception.
std::string json_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

Answer envelope_of(const Reply& reply) {
    if (!reply) {
        return Answer::envelope(reply.error().code, reply.error().message, std::nullopt, reply.error().http_status);
    }
    return Answer::data(json_text(*reply));
}

}  // namespace orvan::local_service
