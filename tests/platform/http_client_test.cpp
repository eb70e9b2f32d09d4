// What send() puts on the wire, and the requests it refuses to build.
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>

#include "http_test_servers.hpp"
#include "platform/http/http_client.hpp"
#include "support/closed_port.hpp"

using namespace orvan::http;
using namespace orvan::http::testing;
using orvan::testing::closed_port;

namespace {

constexpr std::string_view kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";

// Records the one request it receives and answers "ok".
class RecordingServer {
public:
    RecordingServer()
        : server_([this](RawConnection& connection) {
              auto request = connection.read_request();
              {
                  std::lock_guard lock(mutex_);
                  received_ = std::move(request);
              }
              connection.write(kOk);
          }) {}

    std::string url(std::string_view path) const { return server_.url(path); }
    int port() const { return server_.port(); }
    int accepted() const { return server_.accepted(); }
    WireRequest received() {
        std::lock_guard lock(mutex_);
        if (!received_) ADD_FAILURE() << "the server received no complete request";
        return received_.value_or(WireRequest{});
    }

private:
    std::mutex mutex_;
    std::optional<WireRequest> received_;
    RawServer server_;
};

Response expect_ok(const std::expected<Response, Failure>& outcome) {
    if (!outcome) {
        ADD_FAILURE() << "send failed: " << outcome.error().description;
        return {};
    }
    return *outcome;
}

}  // namespace

TEST(HttpClientWire, GetSendsOnlyTheDefaultAcceptAndTheHost) {
    RecordingServer server;
    const auto response = expect_ok(send_now({.method = "GET", .url = server.url("/api/health")}));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "ok");

    const auto wire = server.received();
    EXPECT_EQ(wire.request_line, "GET /api/health HTTP/1.1");
    EXPECT_EQ(wire.values("Accept"), std::vector<std::string>{"*/*"});
    EXPECT_EQ(wire.values("Host"), std::vector<std::string>{"127.0.0.1:" + std::to_string(server.port())});
    for (const char* absent : {"User-Agent", "Accept-Encoding", "Expect", "Cookie", "Content-Type",
                               "Content-Length", "Authorization", "TE", "Transfer-Encoding"}) {
        EXPECT_EQ(wire.count(absent), 0u) << absent;
    }
}

TEST(HttpClientWire, CallerHeadersGoInOrderAndTheirAcceptReplacesTheDefault) {
    RecordingServer server;
    Request request{.method = "GET", .url = server.url("/api/kernel/status")};
    request.headers = {{"Authorization", "Bearer  tok en "},
                       {"Accept", "application/json"},
                       {"X-Empty", ""},
                       {"X-Tab", "a\tb"},
                       {"X-Raw", "caf\xC3\xA9"}};
    expect_ok(send_now(std::move(request)));

    const auto wire = server.received();
    EXPECT_EQ(wire.values("Accept"), std::vector<std::string>{"application/json"});
    EXPECT_NE(wire.head.find("\r\nAuthorization: Bearer  tok en \r\n"), std::string::npos) << wire.head;
    EXPECT_NE(wire.head.find("\r\nX-Empty:\r\n"), std::string::npos) << wire.head;
    EXPECT_EQ(wire.values("X-Tab"), std::vector<std::string>{"a\tb"});
    EXPECT_EQ(wire.values("X-Raw"), std::vector<std::string>{"caf\xC3\xA9"});

    std::vector<std::string> order;
    for (const auto& [name, value] : wire.headers) {
        if (name != "Host") order.push_back(name);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Authorization", "Accept", "X-Empty", "X-Tab", "X-Raw"}));
}

TEST(HttpClientWire, PostBodyArrivesByteForByteWithTheCallersContentType) {
    // Large enough that curl would otherwise ask "Expect: 100-continue".
    std::string body(2 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 131 % 256);
    RecordingServer server;
    Request request{.method = "POST", .url = server.url("/api/kernel/audit"), .body = body};
    request.headers = {{"Accept", "application/json"}, {"Content-Type", "application/json"}};
    expect_ok(send_now(std::move(request)));

    const auto wire = server.received();
    EXPECT_EQ(wire.request_line, "POST /api/kernel/audit HTTP/1.1");
    EXPECT_EQ(wire.values("Content-Type"), std::vector<std::string>{"application/json"});
    EXPECT_EQ(wire.values("Content-Length"), std::vector<std::string>{std::to_string(body.size())});
    EXPECT_EQ(wire.count("Expect"), 0u);
    EXPECT_EQ(wire.count("Transfer-Encoding"), 0u);
    EXPECT_TRUE(wire.body == body);
}

TEST(HttpClientWire, BodyWithoutContentTypeGetsNone) {
    RecordingServer server;
    expect_ok(send_now({.method = "POST", .url = server.url("/x"), .body = std::string("{}")}));
    const auto wire = server.received();
    EXPECT_EQ(wire.count("Content-Type"), 0u);
    EXPECT_EQ(wire.body, "{}");
}

TEST(HttpClientWire, PutAndDeleteUseTheirMethods) {
    {
        RecordingServer server;
        Request request{.method = "PUT", .url = server.url("/api/site/pages/about"), .body = std::string("{\"a\":1}")};
        request.headers = {{"Authorization", "Bearer "}, {"Content-Type", "application/json"}};
        expect_ok(send_now(std::move(request)));
        const auto wire = server.received();
        EXPECT_EQ(wire.request_line, "PUT /api/site/pages/about HTTP/1.1");
        EXPECT_EQ(wire.body, "{\"a\":1}");
        EXPECT_NE(wire.head.find("\r\nAuthorization: Bearer \r\n"), std::string::npos) << wire.head;
        EXPECT_EQ(wire.values("Accept"), std::vector<std::string>{"*/*"});
    }
    {
        RecordingServer server;
        expect_ok(send_now({.method = "DELETE", .url = server.url("/api/assets/devices/7")}));
        const auto wire = server.received();
        EXPECT_EQ(wire.request_line, "DELETE /api/assets/devices/7 HTTP/1.1");
        EXPECT_EQ(wire.count("Content-Length"), 0u);
        EXPECT_EQ(wire.count("Content-Type"), 0u);
        EXPECT_TRUE(wire.body.empty());
    }
}

TEST(HttpClientWire, TheUrlIsNormalisedBeforeItIsSent) {
    struct Case {
        std::string path;      // appended to http://127.0.0.1:<port>
        std::string target;    // the request target on the wire
    };
    const Case cases[] = {
        {"/a b/./c/../d//api?q=a b&r='#frag", "/a%20b/d//api?q=a%20b&r=%27"},
        {"//api/health", "//api/health"},
        {"/%2e%2E/x/%2E/y", "/x/y"},
        {"\\api\\health", "/api/health"},
        {"/caf\xC3\xA9?\xC3\xA9", "/caf%C3%A9?%C3%A9"},
        {"", "/"},
    };
    for (const auto& c : cases) {
        RecordingServer server;
        expect_ok(send_now({.method = "GET", .url = "  HTTP://127.0.0.1:" + std::to_string(server.port()) + c.path}));
        EXPECT_EQ(server.received().request_line, "GET " + c.target + " HTTP/1.1") << c.path;
    }
}

TEST(HttpClientWire, CredentialsInTheUrlBecomeBasicAuthAndStayOutOfFailureTexts) {
    RecordingServer server;
    const auto port = std::to_string(server.port());
    expect_ok(send_now({.method = "GET", .url = "http://user:p%40ss@127.0.0.1:" + port + "/x"}));
    // base64("user:p@ss")
    EXPECT_EQ(server.received().values("Authorization"), std::vector<std::string>{"Basic dXNlcjpwQHNz"});

    const auto refused = std::to_string(closed_port());
    const auto outcome = send_now({.method = "GET", .url = "http://user:secret@127.0.0.1:" + refused + "/x"});
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().description, "error sending request for url (http://127.0.0.1:" + refused + "/x)");
}

TEST(HttpClientBuilder, RequestsThatCannotBeBuiltNeverConnect) {
    RecordingServer server;
    const std::string good = server.url("/api/health");
    struct Case {
        Request request;
        std::string description;
    };
    const Case cases[] = {
        {{.method = "GET", .url = ""}, "builder error"},
        {{.method = "GET", .url = "/api/health"}, "builder error"},
        {{.method = "GET", .url = "http://"}, "builder error"},
        {{.method = "GET", .url = "http://exa mple.com/"}, "builder error"},
        {{.method = "GET", .url = "https://:443/api"}, "builder error"},
        {{.method = "GET", .url = "mailto:someone@example.com"}, "builder error for url (mailto:someone@example.com)"},
        {{.method = "GET", .url = "ftp://Example.com/x"}, "builder error for url (ftp://example.com/x)"},
        {{.method = "GET", .url = "file:///etc/passwd"}, "builder error for url (file:///etc/passwd)"},
        {{.method = "GET", .url = "ws://a:b@example.com/x#f"}, "builder error for url (ws://example.com/x#f)"},
        {{.method = "GET", .url = good, .headers = {{"Authorization", "Bearer a\r\nX-Injected: 1"}}}, "builder error"},
        {{.method = "GET", .url = good, .headers = {{"Authorization", "Bearer a\n"}}}, "builder error"},
        {{.method = "GET", .url = good, .headers = {{"X", std::string("a\0b", 3)}}}, "builder error"},
        {{.method = "GET", .url = good, .headers = {{"X", "a\x7F"}}}, "builder error"},
        {{.method = "GET", .url = good, .headers = {{"Bad Name", "x"}}}, "builder error"},
        {{.method = "GET", .url = good, .headers = {{"", "x"}}}, "builder error"},
        {{.method = "GET", .url = good, .headers = {{"X:Y", "x"}}}, "builder error"},
        {{.method = "GE T", .url = good}, "builder error"},
        // A bad header is reported before a URL without a host.
        {{.method = "GET", .url = "mailto:x", .headers = {{"X", "\r"}}}, "builder error"},
    };
    for (const auto& c : cases) {
        const auto outcome = send_now(c.request);
        ASSERT_FALSE(outcome) << c.request.url;
        EXPECT_EQ(outcome.error().stage, Failure::Stage::Send);
        EXPECT_EQ(outcome.error().description, c.description) << c.request.url;
    }
    EXPECT_EQ(server.accepted(), 0);
}
