// Redirects: how many are followed, what a POST becomes, and which headers
// survive the hop.
#include <gtest/gtest.h>

#include <string>

#include "http_test_servers.hpp"
#include "platform/http/http_client.hpp"
#include "support/closed_port.hpp"

using namespace orvan::http;
using namespace orvan::http::testing;
using orvan::testing::closed_port;

namespace {

std::string describe(const httplib::Request& request) {
    std::string out = request.method + " " + request.path + " body=" + request.body;
    for (const char* name : {"Authorization", "Cookie", "Content-Type"}) {
        if (request.has_header(name)) out += std::string(" ") + name + "=" + request.get_header_value(name);
    }
    return out;
}

// /hop/<n> redirects to /hop/<n-1>; /hop/0 answers "arrived". Every hop sets a cookie.
class HopServer {
public:
    HopServer() {
        server_.server().Get(R"(/hop/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            const int n = std::stoi(request.matches[1]);
            if (n == 0) {
                response.set_content("arrived " + describe(request), "text/plain");
                return;
            }
            response.status = 302;
            response.set_header("Set-Cookie", "hop=" + std::to_string(n) + "; Path=/");
            response.set_header("Location", "/hop/" + std::to_string(n - 1));
        });
        server_.start();
    }
    std::string url(std::string_view path) const { return server_.url(path); }

private:
    LibServer<> server_;
};

}  // namespace

TEST(HttpRedirect, FollowsTenRedirectsAndFailsOnTheEleventh) {
    HopServer server;
    const auto ten = send_now({.method = "GET", .url = server.url("/hop/10")});
    ASSERT_TRUE(ten) << ten.error().description;
    EXPECT_EQ(ten->status, 200);
    EXPECT_EQ(ten->body, "arrived GET /hop/0 body=");  // and no cookie came back

    const auto eleven = send_now({.method = "GET", .url = server.url("/hop/11")});
    ASSERT_FALSE(eleven);
    EXPECT_EQ(eleven.error().stage, Failure::Stage::Send);
    // /hop/1 answered with the redirect that was one too many.
    EXPECT_EQ(eleven.error().description, "error following redirect for url (" + server.url("/hop/1") + ")");
}

TEST(HttpRedirect, ALoopEndsAfterTenRedirects) {
    LibServer<> server;
    server.server().Get("/loop", [](const httplib::Request&, httplib::Response& response) {
        response.status = 301;
        response.set_header("Location", "/loop");
    });
    server.start();
    const auto outcome = send_now({.method = "GET", .url = server.url("/loop")});
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().description, "error following redirect for url (" + server.url("/loop") + ")");
}

TEST(HttpRedirect, SeeOtherTurnsAPostIntoAGetWithoutBody) {
    LibServer<> server;
    server.server().Post("/submit", [](const httplib::Request&, httplib::Response& response) {
        response.status = 303;
        response.set_header("Location", "/result");
    });
    server.server().Get("/result", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(describe(request), "text/plain");
    });
    server.start();

    Request request{.method = "POST", .url = server.url("/submit"), .body = std::string("{\"x\":1}")};
    request.headers = {{"Authorization", "Bearer t"}};
    const auto outcome = send_now(std::move(request));
    ASSERT_TRUE(outcome) << outcome.error().description;
    EXPECT_EQ(outcome->status, 200);
    // The same host keeps the Authorization header.
    EXPECT_EQ(outcome->body, "GET /result body= Authorization=Bearer t");
}

TEST(HttpRedirect, TemporaryRedirectKeepsThePostAndItsBody) {
    LibServer<> server;
    server.server().Post("/old", [](const httplib::Request&, httplib::Response& response) {
        response.status = 307;
        response.set_header("Location", "/new");
    });
    server.server().Post("/new", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(describe(request), "text/plain");
    });
    server.start();
    const auto outcome = send_now({.method = "POST", .url = server.url("/old"), .body = std::string("{\"x\":1}")});
    ASSERT_TRUE(outcome) << outcome.error().description;
    EXPECT_EQ(outcome->body, "POST /new body={\"x\":1}");
}

TEST(HttpRedirect, AuthorizationGoesOnlyToTheOriginalHost) {
    LibServer<> other;
    other.server().Get("/landing", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(describe(request), "text/plain");
    });
    other.start();
    LibServer<> origin;
    // "localhost" is another host name than "127.0.0.1", though the same machine.
    const std::string target = "http://localhost:" + std::to_string(other.port()) + "/landing";
    origin.server().Get("/start", [&](const httplib::Request&, httplib::Response& response) {
        response.status = 302;
        response.set_header("Location", target);
    });
    origin.start();

    Request request{.method = "GET", .url = origin.url("/start")};
    request.headers = {{"Authorization", "Bearer secret"}};
    const auto outcome = send_now(std::move(request));
    ASSERT_TRUE(outcome) << outcome.error().description;
    EXPECT_EQ(outcome->body, "GET /landing body=");
}

TEST(HttpRedirect, ARedirectToAnotherSchemeIsNotFollowed) {
    LibServer<> server;
    server.server().Get("/away", [](const httplib::Request&, httplib::Response& response) {
        response.status = 302;
        response.set_header("Location", "ftp://127.0.0.1/file");
    });
    server.start();
    // The URL that redirected is named in its parsed form.
    const auto outcome = send_now({.method = "GET", .url = server.url("/x/../away#top")});
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().description, "error following redirect for url (" + server.url("/away#top") + ")");
}

TEST(HttpRedirect, AFailedHopNamesTheUrlItWasSentTo) {
    const std::string refused = "http://127.0.0.1:" + std::to_string(closed_port()) + "/gone";
    LibServer<> server;
    server.server().Get("/start", [&](const httplib::Request&, httplib::Response& response) {
        response.status = 302;
        response.set_header("Location", refused);
    });
    server.start();
    const auto outcome = send_now({.method = "GET", .url = server.url("/start")});
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().description, "error sending request for url (" + refused + ")");
}
