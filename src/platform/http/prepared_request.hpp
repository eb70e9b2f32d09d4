// A request checked and turned into what the transfer hands to curl: the
// URL parsed and normalised, header names and values checked, the default
// headers settled and the proxy read from the environment.
//
// Everything that makes a request impossible to send is found here, before
// any connection is made, and reported as a "builder error".
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/http_client.hpp"
#include "platform/http/proxy_environment.hpp"

namespace orvan::http {

struct PreparedRequest {
    std::string method;
    std::string url;          // the normalised URL without credentials and fragment
    std::string display_url;  // the normalised URL without credentials, for failure texts
    // Credentials written into the URL, percent-decoded, for Basic authentication.
    std::optional<std::string> username;
    std::optional<std::string> password;
    std::vector<std::string> header_lines;  // in curl's form: "Name: value", "Name;" for an empty value
    std::optional<std::string> body;
    ProxySettings proxy;
};

[[nodiscard]] std::expected<PreparedRequest, Failure> prepare_request(Request request);

}  // namespace orvan::http
