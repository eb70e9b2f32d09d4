/*
 * Picks the proxy for one request from the process environment when called, so a changed variable
 * takes effect on the next request.
 */
#include "platform/http/proxy_environment.hpp"

#include <cstdlib>

namespace orvan::http {

namespace {

// An unset variable and one set to the empty string both come back empty, which is why a scheme
// variable set to "" still falls through to ALL_PROXY.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

ProxySettings proxy_from_environment(std::string_view scheme) {
    ProxySettings settings;
    // Any scheme other than http or https reads no scheme variable, so only ALL_PROXY can give it
    // a proxy.
    if (scheme == "https") {
        settings.proxy = variable("HTTPS_PROXY");
    } else if (scheme == "http") {
        settings.proxy = variable("HTTP_PROXY");
    }
    if (settings.proxy.empty()) settings.proxy = variable("ALL_PROXY");
    settings.no_proxy = variable("NO_PROXY");
    return settings;
}

}  // namespace orvan::http
