#include <gtest/gtest.h>

#include "platform/webview/browser_link.hpp"

using orvan::webview::address_for_log;
using orvan::webview::opens_in_browser;

TEST(BrowserLink, OnlyWebAddressesGoToTheBrowser) {
    const struct {
        const char* href;
        bool opens;
    } cases[] = {
        {"https://example.org/releases/1.2.0/console.zip", true},
        {"http://127.0.0.1:8080/x?y=1#z", true},
        {"HTTPS://EXAMPLE.ORG/", true},
        {"https://例子.测试/下载", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/", false},
        {"mailto:ops@example.org", false},
        {"smb://host/share", false},
        {"/relative/path", false},
        {"example.org", false},
        {"", false},
        {"https:", false},
        {" https://example.org/", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n--option", false},
        {"httpsx://example.org/", false},
        {"xhttps://example.org/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(opens_in_browser(c.href), c.opens) << c.href;
}

TEST(BrowserLink, LoggedAddressesLeaveOutWhatCanBeSecret) {
    const struct {
        const char* address;
        const char* logged;
    } cases[] = {
        {"https://cdn.example.org/console-1.2.0.zip?token=s3cret&expires=1", "https://cdn.example.org/console-1.2.0.zip"},
        {"https://example.org/a#key=s3cret", "https://example.org/a"},
        {"https://user:pa55@example.org/file?x", "https://example.org/file"},
        {"https://user@example.org", "https://example.org"},
        {"https://example.org/path/with@sign", "https://example.org/path/with@sign"},
        {"file:///etc/hostname", "file:///etc/hostname"},
        {"javascript:void(fetch('http://127.0.0.1/pwned?x=1'))", "javascript:void(fetch('http://127.0.0.1/pwned"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(address_for_log(c.address), c.logged) << c.address;
}
