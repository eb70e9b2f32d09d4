/*
 * Reads ORVAN_API on each call and returns it verbatim when it is valid UTF-8; otherwise the
 * built-in default is returned.
 */
#include "api/client/base_url.hpp"

#include <cstdlib>

#include "platform/text/utf8.hpp"

namespace orvan::api {

std::string base_url() {
    if (const char* value = std::getenv("ORVAN_API")) {
        const std::string_view text(value);
        if (orvan::text::is_valid_utf8(text)) return std::string(text);
    }
    return std::string(kDefaultBaseUrl);
}

}  // namespace orvan::api
