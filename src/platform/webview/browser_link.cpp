#include "platform/webview/browser_link.hpp"

#include <gio/gio.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <string>

#include "platform/webview/webkit_tuning.hpp"
#include "platform/text/ascii_case.hpp"

namespace orvan::webview {
namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (orvan::text::ascii_lower(a[i]) != b[i]) return false;
    }
    return true;
}

void launched(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::string> href(static_cast<std::string*>(data));
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
        spdlog::warn("could not open {} in the default browser: {}", *href, error ? error->message : "unknown error");
        g_clear_error(&error);
    }
}

}  // namespace

bool opens_in_browser(std::string_view href) {
    const std::size_t colon = href.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view scheme = href.substr(0, colon);
    if (!equals_ignoring_case(scheme, "http") && !equals_ignoring_case(scheme, "https")) return false;
    if (href.size() == colon + 1) return false;
    for (const char c : href) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    }
    return true;
}

void open_in_browser(std::string_view href) {
    if (!opens_in_browser(href)) {
        spdlog::warn("not opening link {:?}: only http and https addresses go to the browser", href);
        return;
    }
    auto* text = new std::string(href);
    GAppLaunchContext* context = g_app_launch_context_new();
    keep_tuning_from(context);
    g_app_info_launch_default_for_uri_async(text->c_str(), context, nullptr, launched, text);
    g_object_unref(context);
}

std::string address_for_log(std::string_view address) {
    address = address.substr(0, address.find_first_of("?#"));
    // scheme://user:password@host/path
    if (const std::size_t authority = address.find("//"); authority != std::string_view::npos) {
        const std::size_t start = authority + 2;
        const std::size_t end = std::min(address.find('/', start), address.size());
        if (const std::size_t at = address.rfind('@', end); at != std::string_view::npos && at >= start) {
            return std::string(address.substr(0, start)) + std::string(address.substr(at + 1));
        }
    }
    return std::string(address);
}

}  // namespace orvan::webview
