// Hands link addresses to the user's default browser, for web addresses
// only: a link's href comes from data the console shows, and other schemes
// (file:, custom handlers) would open local files or programs.
//
//   open_in_browser("https://example.org/download");   // the default browser opens it
//   open_in_browser("file:///etc/passwd");              // ignored, logged as a warning
#pragma once

#include <string>
#include <string_view>

namespace orvan::webview {

// True for an http or https address (scheme compared case-insensitively)
// free of control characters and spaces.
[[nodiscard]] bool opens_in_browser(std::string_view href);

// Opens `href` in the default browser when opens_in_browser() allows it;
// otherwise logs and does nothing. Never blocks on the browser.
void open_in_browser(std::string_view href);

// `address` as a log line may show it: without its query and fragment, and
// without the user name and password before a host, which can all carry
// secrets (a signed download link's token, say).
[[nodiscard]] std::string address_for_log(std::string_view address);

}  // namespace orvan::webview
