#include "api/client/quoted_body.hpp"

namespace orvan::api {

std::string quoted_body(std::string_view text) {
    if (text.size() <= kQuotedBodyBytes) return std::string(text);
    std::size_t end = kQuotedBodyBytes;
    // Back off from a continuation byte to the start of its character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    std::string quoted(text.substr(0, end));
    quoted += "…";
    return quoted;
}

}  // namespace orvan::api
