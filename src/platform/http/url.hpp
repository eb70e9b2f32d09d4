// URLs as browsers read them: parsing by the WHATWG URL rules and writing
// back the normalised form.
//
//   auto url = parse_url("HTTP://Example.COM:80/a/./b/../c d?q=1#top");
//   url->href()  // "http://example.com/a/c%20d?q=1#top"
//
// Absolute URLs only (there is no base to resolve against). Special schemes
// (http, https, ws, wss, ftp, file) get hosts, default ports and dot-segment
// handling; other schemes keep an opaque host or an opaque path.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvan::http {

struct Url {
    std::string scheme;  // lower-case, without ":"
    std::string username;
    std::string password;
    std::optional<std::string> host;  // serialised; empty for "file:///x"
    std::optional<std::uint16_t> port;  // none when absent or the scheme's default
    // Either one opaque text ("mailto:x" has "x") or a list of segments.
    bool has_opaque_path = false;
    std::string opaque_path;
    std::vector<std::string> path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    struct Parts {
        bool credentials = true;  // the username and password
        bool fragment = true;
    };

    // The serialised URL, with all parts or only some.
    [[nodiscard]] std::string href(Parts parts) const;
    [[nodiscard]] std::string href() const { return href(Parts{}); }
};

// The parsed URL, or a short reason why `input` is not a valid absolute URL.
[[nodiscard]] std::expected<Url, std::string> parse_url(std::string_view input);

}  // namespace orvan::http
