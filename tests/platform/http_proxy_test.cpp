// Proxies come from HTTP_PROXY, HTTPS_PROXY, ALL_PROXY and NO_PROXY only,
// read at each request.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "http_test_servers.hpp"
#include "platform/http/http_client.hpp"
#include "support/scoped_environment.hpp"

using namespace orvan::http;
using namespace orvan::http::testing;

namespace {

constexpr std::array<const char*, 8> kVariables = {"HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY",
                                                   "http_proxy", "https_proxy", "all_proxy", "no_proxy"};

// Answers every request with `name` as the body and keeps the request lines.
class NamedServer {
public:
    explicit NamedServer(std::string name)
        : name_(std::move(name)), server_([this](RawConnection& connection) {
              auto request = connection.read_request();
              if (!request) return;
              {
                  std::lock_guard lock(mutex_);
                  lines_.push_back(request->request_line);
              }
              if (request->request_line.starts_with("CONNECT")) {
                  connection.write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
              } else {
                  connection.write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(name_.size()) +
                                   "\r\n\r\n" + name_);
              }
          }) {}

    std::string address() const { return "http://127.0.0.1:" + std::to_string(server_.port()); }
    std::string url(std::string_view path) const { return server_.url(path); }
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::string name_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
    RawServer server_;
};

class HttpProxy : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kVariables) cleared_.emplace_back(name, std::nullopt);
    }
    void TearDown() override { cleared_.clear(); }
    static void set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

    static std::string body_of(std::string url) {
        const auto outcome = send_now({.method = "GET", .url = std::move(url)});
        return outcome ? outcome->body : "failed: " + outcome.error().description;
    }

    NamedServer proxy_{"proxy"};
    NamedServer origin_{"origin"};

private:
    // Every proxy variable unset for the test, and as it was afterwards.
    std::deque<orvan::testing::ScopedEnvironment> cleared_;
};

}  // namespace

TEST_F(HttpProxy, HttpUrlsUseHttpProxy) {
    set("HTTP_PROXY", proxy_.address());
    EXPECT_EQ(body_of("http://origin.test/api/health"), "proxy");
    EXPECT_EQ(proxy_.lines(), std::vector<std::string>{"GET http://origin.test/api/health HTTP/1.1"});
}

TEST_F(HttpProxy, AllProxyIsTheFallback) {
    set("ALL_PROXY", proxy_.address());
    EXPECT_EQ(body_of("http://origin.test/x"), "proxy");
    set("HTTP_PROXY", "");  // empty counts as unset
    EXPECT_EQ(body_of("http://origin.test/y"), "proxy");
}

TEST_F(HttpProxy, LowerCaseVariablesAreIgnored) {
    for (const char* name : {"http_proxy", "all_proxy"}) set(name, proxy_.address());
    EXPECT_EQ(body_of(origin_.url("/x")), "origin");
    EXPECT_TRUE(proxy_.lines().empty());
}

TEST_F(HttpProxy, NoProxyHostsGoDirect) {
    set("HTTP_PROXY", proxy_.address());
    set("NO_PROXY", "example.org,127.0.0.1");
    EXPECT_EQ(body_of(origin_.url("/x")), "origin");
    set("no_proxy", "");  // only the upper-case name counts
    EXPECT_EQ(body_of(origin_.url("/y")), "origin");
    unsetenv("NO_PROXY");  // read again at the next request
    EXPECT_EQ(body_of(origin_.url("/z")), "proxy");
}

TEST_F(HttpProxy, HttpsUrlsTunnelThroughHttpsProxyOnly) {
    set("HTTP_PROXY", proxy_.address());
    // HTTP_PROXY is not for https: this goes direct and cannot resolve.
    EXPECT_EQ(body_of("https://origin.invalid/"), "failed: error sending request for url (https://origin.invalid/)");
    EXPECT_TRUE(proxy_.lines().empty());

    set("HTTPS_PROXY", proxy_.address());
    // The proxy refuses the tunnel, so the request was never sent.
    EXPECT_EQ(body_of("https://origin.test/api"), "failed: error sending request for url (https://origin.test/api)");
    EXPECT_EQ(proxy_.lines(), std::vector<std::string>{"CONNECT origin.test:443 HTTP/1.1"});
}
