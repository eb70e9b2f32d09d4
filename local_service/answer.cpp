/*
 * Builds the service's responses as Answer values. json_quote makes JSON string literals, and
 * envelope puts the {"code","message","data"} body together from them. The other factories fill in
 * one misbehaving field each: a Location header, a declared length larger than the body, or raw
 * bytes.
 */
#include "local_service/answer.hpp"

#include <nlohmann/json.hpp>

namespace orvan::local_service {

// The dump arguments mean no indentation and non-ASCII left as is. Bad UTF-8 bytes become U+FFFD
// instead of throwing.
std::string json_quote(std::string_view text) {
    // Replace, not throw, on bytes that are not UTF-8: a script may hold any text.
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Answer Answer::envelope(int code, std::string_view message, std::optional<std::string_view> data_json, int status) {
    // For example, envelope(401, "unauthorized") gives {"code":401,"message":"unauthorized"}. The
    // data text is appended unchecked, so the caller must pass valid JSON.
    std::string body = "{\"code\":" + std::to_string(code) + ",\"message\":" + json_quote(message);
    if (data_json) {
        body += ",\"data\":";
        body += *data_json;
    }
    body += '}';
    return Answer{.status = status, .body = std::move(body)};
}

Answer Answer::data(std::string_view data_json) { return envelope(0, "ok", data_json); }

Answer Answer::text(int status, std::string body) { return Answer{.status = status, .body = std::move(body)}; }

Answer Answer::redirect(std::string location, int status) {
    // The body stays empty; clients follow the Location header.
    return Answer{.status = status, .headers = {{"Location", std::move(location)}}};
}

Answer Answer::cut_off(int status, std::string sent, std::size_t declared_length) {
    return Answer{.status = status, .body = std::move(sent), .declared_length = declared_length};
}

// Only `raw` is set; the other fields keep their defaults.
Answer Answer::raw_bytes(std::string bytes) { return Answer{.raw = std::move(bytes)}; }

}  // namespace orvan::local_service
