/*
 * Parses a request body within a nesting bound and reads typed members from it, recording only the
 * first refusal. A body that fails to parse, nests too deep or is no object becomes an empty
 * object with a refusal, so every later read finds nothing and returns an empty value. Each typed
 * reader goes through member(), which refuses a missing key, and then checks the member's type.
 */
#include "local_service/body_fields.hpp"

#include <limits>

namespace orvan::local_service {

namespace {

std::string backticked(std::string_view key) { return "`" + std::string(key) + "`"; }

// Whether the text's arrays and objects nest at most `limit` deep. Strings
// are skipped; whether the text is JSON at all is the parser's to say.
bool nests_within(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') {
                // Skips the escaped character, so an escaped quote does not end the string.
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 2, "[[[1]]]" fails at the third opening bracket.
            if (++depth > limit) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A stray closer at depth zero is left for the parser to reject, so depth never wraps
            // below zero.
            --depth;
        }
    }
    return true;
}

}  // namespace

Json parse_body(std::string_view body) {
    // Checked before parsing, so the parser never builds the over-deep tree.
    if (!nests_within(body, kBodyNesting)) return Json(Json::value_t::discarded);
    return Json::parse(body, nullptr, /*allow_exceptions=*/false);
}

BodyFields::BodyFields(std::string_view body)
    : body_(parse_body(body)) {
    if (!body_.is_object()) {
        // Replaced by an empty object so later reads find no members; their own refusals are
        // dropped because this one came first.
        body_ = Json::object();
        refuse("invalid request body");
    }
}

void BodyFields::refuse(std::string message) {
    // Only the first refusal is kept, so the answer names the earliest failed read in the
    // handler's order.
    if (!refusal_) refusal_ = bad_request(std::move(message));
}

const Json* BodyFields::member(std::string_view key) {
    const auto found = body_.find(key);
    if (found == body_.end()) {
        refuse("invalid request body: missing field " + backticked(key));
        return nullptr;
    }
    return &*found;
}

std::string BodyFields::text(std::string_view key) {
    const Json* value = member(key);
    if (!value) return {};
    if (!value->is_string()) {
        refuse("invalid request body: " + backticked(key) + " must be a string");
        return {};
    }
    return value->get<std::string>();
}

std::string BodyFields::filled_text(std::string_view key) {
    std::string value = text(key);
    if (value.empty()) refuse(backticked(key) + " must not be empty");  // kept only when it is the first
    return value;
}

std::optional<std::string> BodyFields::optional_text(std::string_view key) {
    // A member that is present but null still goes to text() and is refused as not a string.
    if (!body_.contains(key)) return std::nullopt;
    return text(key);
}

std::int64_t BodyFields::integer(std::string_view key) {
    const Json* value = member(key);
    if (!value) return 0;
    // Rejects fractions, strings, and positive values the parser holds as unsigned above the
    // signed maximum: 9223372036854775808 is refused, while 9223372036854775807 is read.
    if (!value->is_number_integer() ||
        (value->is_number_unsigned() &&
         value->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))) {
        refuse("invalid request body: " + backticked(key) + " must be a whole number");
        return 0;
    }
    return value->get<std::int64_t>();
}

bool BodyFields::boolean(std::string_view key) {
    const Json* value = member(key);
    if (!value) return false;
    if (!value->is_boolean()) {
        refuse("invalid request body: " + backticked(key) + " must be true or false");
        return false;
    }
    return value->get<bool>();
}

std::optional<bool> BodyFields::optional_boolean(std::string_view key) {
    if (!body_.contains(key)) return std::nullopt;
    return boolean(key);
}

Json BodyFields::value(std::string_view key) const {
    const auto found = body_.find(key);
    // Returns a copy; a member holding null and an absent member both come back as null.
    return found == body_.end() ? Json() : *found;
}

}  // namespace orvan::local_service
