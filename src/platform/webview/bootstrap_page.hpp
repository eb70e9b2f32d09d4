// The page the web view loads: the mount element (id "main") and the script
// that applies patch batches and reports events. Nothing else, and nothing
// loaded from elsewhere: its Content-Security-Policy lets only that script
// run and the page fetch nothing.
#pragma once

#include <string_view>

namespace orvan::webview {

[[nodiscard]] std::string_view bootstrap_page();

// The address the page is loaded under; the one navigation the web view allows.
inline constexpr const char* kBootstrapUri = "about:blank";

}  // namespace orvan::webview
