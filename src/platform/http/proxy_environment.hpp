// Which proxy a request goes through, taken from the environment at each
// request: HTTPS_PROXY for https URLs, HTTP_PROXY for http URLs, ALL_PROXY
// for either when the scheme's own variable is unset or empty, and NO_PROXY
// for the hosts that go direct. Only these upper-case names count.
#pragma once

#include <string>
#include <string_view>

namespace orvan::http {

struct ProxySettings {
    std::string proxy;     // empty: no proxy
    std::string no_proxy;  // comma-separated hosts and domains that bypass the proxy
};

[[nodiscard]] ProxySettings proxy_from_environment(std::string_view scheme);

}  // namespace orvan::http
