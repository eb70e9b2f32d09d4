// The server seen from a plain socket: what it records, what it sends
// for each kind of scripted answer, its holds and its stateful account.
#include "local_service/server.hpp"

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "raw_client.hpp"

namespace orvan::local_service {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// Each test gets its own Server, started before the body runs; the ASSERT in SetUp ends the test
// at once if start fails, so no test body runs against a server that never bound.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(service.start()); }
    Server service;
};

// A request is recorded exactly as it arrived, even when no route matches and the answer is 404.
// The target is kept undecoded, with the double slash and both case forms of %2e intact. Headers
// keep their order and spelling, and duplicates stay separate. The body keeps its embedded NUL.
TEST_F(ServerTest, RecordsTargetHeadersAndBodyAsSent) {
    service.on("POST", "/api/x", Answer::data("1"));
    Socket client(service.port());
    ASSERT_TRUE(client.connected());
    // The s suffix makes this a std::string, so the NUL inside the body is sent; Content-Length 5
    // counts a, b, NUL, d and e.
    client.send(
        "POST /api//x/%2e%2E/a%20b?q=1&r=%E5 HTTP/1.1\r\nHost: h\r\nX-Second:  spaced value \r\n"
        "x-second: again\r\nContent-Length: 5\r\nConnection: close\r\n\r\nab\0de"s);
    const auto response = client.read_to_close();
    EXPECT_TRUE(response.starts_with("HTTP/1.1 404 ")) << response;  // the path differs from /api/x

    // requests() holds every recorded request, the unmatched one included; one connection with one
    // request gives exactly one entry.
    const auto seen = service.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].target, "/api//x/%2e%2E/a%20b?q=1&r=%E5");
    // path() is the target up to the first '?', and query() is everything after it, both left
    // encoded.
    EXPECT_EQ(seen[0].path(), "/api//x/%2e%2E/a%20b");
    EXPECT_EQ(seen[0].query(), "q=1&r=%E5");
    EXPECT_EQ(seen[0].header_names(),
              (std::vector<std::string>{"Host", "X-Second", "x-second", "Content-Length", "Connection"}));
    // The name lookup ignores case, so "X-SECOND" finds both headers in arrival order. Each value
    // loses the spaces around it, while head below keeps them.
    EXPECT_EQ(seen[0].header_values("X-SECOND"), (std::vector<std::string>{"spaced value", "again"}));
    // head is the raw request line and header block, ending with the blank line, so the doubled
    // space and trailing space survive there.
    EXPECT_TRUE(seen[0].head.starts_with("POST /api//x/%2e%2E/a%20b?q=1&r=%E5 HTTP/1.1\r\nHost: h\r\n"));
    EXPECT_TRUE(seen[0].head.ends_with("X-Second:  spaced value \r\nx-second: again\r\nContent-Length: 5\r\n"
                                       "Connection: close\r\n\r\n"));
    EXPECT_EQ(seen[0].body, "ab\0de"s);
}

// With "Transfer-Encoding: chunked", the chunks 3 "abc" and 2 "de" are joined into a 5-byte body,
// and the zero-size chunk ends it. No route is registered, so only the recording is checked.
TEST_F(ServerTest, ChunkedBodyIsDecoded) {
    Socket client(service.port());
    client.send("PUT /p HTTP/1.1\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n");
    (void)client.read_to_close();
    ASSERT_EQ(service.request_count(), 1u);
    EXPECT_EQ(service.requests()[0].body, "abcde");
}

// When routes tie, the latest one registered wins. A pattern that carries a query must equal the
// whole target. A pattern without one matches on the path alone, and "*" accepts any method.
TEST_F(ServerTest, LatestMatchingRouteAnswersAndQueryPatternsMatchWholeTarget) {
    service.on("GET", "/a", Answer::text(200, "first"));
    service.on("GET", "/a", Answer::text(201, "second"));
    service.on("GET", "/a?x=1", Answer::text(202, "exact"));
    service.on("*", "/any", Answer::text(203, "any"));

    // Each fetch opens its own connection and asks for close, so read_to_close returns exactly one
    // response.
    auto fetch = [&](std::string_view request_line) {
        Socket client(service.port());
        client.send(std::string(request_line) + "\r\nConnection: close\r\n\r\n");
        return client.read_to_close();
    };
    // "/a?y=2" is not "/a?x=1", so only the two query-less "/a" routes match, and the later 201
    // beats the 200.
    EXPECT_TRUE(fetch("GET /a?y=2 HTTP/1.1").starts_with("HTTP/1.1 201 "));
    EXPECT_TRUE(fetch("GET /a?x=1 HTTP/1.1").starts_with("HTTP/1.1 202 "));
    EXPECT_TRUE(fetch("DELETE /any HTTP/1.1").starts_with("HTTP/1.1 203 "));
    // The path "/a" is known but no route is for POST, so the default 404 answers.
    EXPECT_TRUE(fetch("POST /a HTTP/1.1").starts_with("HTTP/1.1 404 "));
    EXPECT_EQ(body_of(fetch("GET /nowhere HTTP/1.1")), R"({"code":404,"message":"no route"})");
}

// No Connection: close is sent, so the connection stays open. read_response must read one framed
// response at a time, because read_to_close would wait forever.
TEST_F(ServerTest, KeepAliveServesSeveralRequestsOnOneConnection) {
    service.on("GET", "/k", Answer::data("true"));
    Socket client(service.port());
    for (int i = 0; i < 3; ++i) {
        client.send("GET /k HTTP/1.1\r\nHost: h\r\n\r\n");
        const auto response = client.read_response();
        // Answer::data wraps its JSON text in the envelope code 0, message "ok", data as given.
        EXPECT_EQ(body_of(response), R"({"code":0,"message":"ok","data":true})");
    }
    // One accepted connection for three counted requests shows the socket was reused.
    EXPECT_EQ(service.connections_accepted(), 1u);
    EXPECT_EQ(service.request_count(), 3u);
}

// A text answer sends its body bytes unchanged with any status, here 430 with the reason
// "Scripted". Headers added to the answer are written too. A Content-Type given there replaces the
// default, so "application/json" appears nowhere.
TEST_F(ServerTest, UnusualStatusExtraHeadersAndNonUtf8Bytes) {
    Answer answer = Answer::text(430, "\xff\xfe{\"code\":0}");
    answer.headers.push_back({"X-Extra", "1"});
    answer.headers.push_back({"Content-Type", "text/plain"});
    service.on("GET", "/odd", answer);
    Socket client(service.port());
    client.send("GET /odd HTTP/1.1\r\nConnection: close\r\n\r\n");
    const auto response = client.read_to_close();
    EXPECT_TRUE(response.starts_with("HTTP/1.1 430 Scripted\r\n")) << response;
    EXPECT_NE(response.find("\r\nX-Extra: 1\r\n"), std::string::npos);
    EXPECT_NE(response.find("\r\nContent-Type: text/plain\r\n"), std::string::npos);
    EXPECT_EQ(response.find("application/json"), std::string::npos);
    EXPECT_EQ(body_of(response), "\xff\xfe{\"code\":0}");
}

// cut_off declares Content-Length 100 but sends only the 9 bytes of "{\"code\":0" and then closes.
// This happens even though the request, lacking Connection: close, asked to keep the connection
// alive.
TEST_F(ServerTest, CutOffAnswerDeclaresMoreThanItSendsThenCloses) {
    service.on("GET", "/cut", Answer::cut_off(200, "{\"code\":0", 100));
    Socket client(service.port());
    client.send("GET /cut HTTP/1.1\r\n\r\n");  // keep-alive asked, closed anyway
    const auto response = client.read_to_close();
    EXPECT_NE(response.find("Content-Length: 100\r\n"), std::string::npos);
    // body_of returns what followed the header block, the 9 bytes actually sent.
    EXPECT_EQ(body_of(response), "{\"code\":0");
}

// raw_bytes is written as given, with no framing or headers added, so the client can only read
// until the server closes.
TEST_F(ServerTest, RawAnswerIsWrittenVerbatim) {
    service.on("GET", "/raw", Answer::raw_bytes("HTTP/1.1 200 OK\r\nX: y\r\n\r\nno length"));
    Socket client(service.port());
    client.send("GET /raw HTTP/1.1\r\n\r\n");
    EXPECT_EQ(client.read_to_close(), "HTTP/1.1 200 OK\r\nX: y\r\n\r\nno length");
}

// Three hops give three 302 answers, with Location "/start?hop=1", "?hop=2" and "?hop=3", and then
// the final answer. That makes four requests, which is why the loop runs at most four times.
TEST_F(ServerTest, RedirectChainHasTheGivenNumberOfHops) {
    service.redirect_chain("GET", "/start", 3, Answer::data("\"end\""));
    std::string target = "/start";
    std::vector<std::string> locations;
    for (int i = 0; i < 4; ++i) {
        Socket client(service.port());
        client.send("GET " + target + " HTTP/1.1\r\nConnection: close\r\n\r\n");
        const auto response = client.read_to_close();
        const auto at = response.find("Location: ");
        if (at == std::string::npos) {
            EXPECT_TRUE(response.starts_with("HTTP/1.1 200 "));
            EXPECT_EQ(body_of(response), R"({"code":0,"message":"ok","data":"end"})");
            break;
        }
        EXPECT_TRUE(response.starts_with("HTTP/1.1 302 "));
        // The offset 10 is the length of "Location: "; the value runs to the next CRLF after it.
        target = response.substr(at + 10, response.find("\r\n", at) - at - 10);
        locations.push_back(target);
    }
    EXPECT_EQ(locations, (std::vector<std::string>{"/start?hop=1", "/start?hop=2", "/start?hop=3"}));
}

// A hold keeps matching requests unanswered until release. While they wait, it counts the clients
// that hang up.
TEST_F(ServerTest, HoldSeesTheClientHangUpAndReleasesTheOthers) {
    auto hold = service.hold("GET", "/held", Answer::data("1"));
    Socket leaving(service.port());
    leaving.send("GET /held HTTP/1.1\r\n\r\n");
    Socket staying(service.port());
    staying.send("GET /held HTTP/1.1\r\nConnection: close\r\n\r\n");
    // Both requests must be waiting, within 5 s, before anyone hangs up; otherwise the count below
    // could see the close before the arrival.
    ASSERT_TRUE(hold->wait_arrived(2, 5s));
    EXPECT_EQ(hold->closed_by_client(), 0u);

    leaving.close();
    EXPECT_TRUE(hold->wait_closed_by_client(1, 5s));

    // Releasing answers the remaining held request. Its own close afterwards, forced by
    // Connection: close, is not counted as a client hang-up, so the count stays 1.
    hold->release();
    EXPECT_EQ(body_of(staying.read_to_close()), R"({"code":0,"message":"ok","data":1})");
    EXPECT_EQ(hold->closed_by_client(), 1u);
}

// stop must end both the connection waiting on a hold and one that never sent a byte.
TEST_F(ServerTest, StopEndsHeldAndIdleConnections) {
    auto hold = service.hold("GET", "/held", Answer::data("1"));
    Socket held(service.port());
    held.send("GET /held HTTP/1.1\r\n\r\n");
    Socket idle(service.port());
    ASSERT_TRUE(hold->wait_arrived(1, 5s));
    service.stop();  // returns only once every connection thread is done
    // The held client gets no response bytes at all, only the close; the 1 s limit keeps a hang
    // from blocking the test.
    EXPECT_EQ(held.read_to_close(1s), "");
}

// A request line without a target and version is refused with 400 instead of being routed.
TEST_F(ServerTest, MalformedRequestGets400) {
    Socket client(service.port());
    client.send("NONSENSE\r\n\r\n");
    EXPECT_TRUE(client.read_to_close().starts_with("HTTP/1.1 400 "));
}

// The same started server, now also serving the stateful sign-in and status routes for one
// account. account is kept so tests can read the tokens it issued.
class AccountServiceTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        account = service.serve_account({.email = "op@example.org", .password = "pw 1"});
    }
    // call sends one request on a fresh connection, with its own Content-Length and Connection:
    // close, and returns only the response body. Every header passed in must end with its own
    // CRLF.
    std::string call(std::string_view method, std::string_view path, std::string_view headers, std::string_view body) {
        Socket client(service.port());
        client.send(std::string(method) + " " + std::string(path) + " HTTP/1.1\r\n" + std::string(headers) +
                    "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                    std::string(body));
        return body_of(client.read_to_close());
    }
    std::shared_ptr<AccountService> account;
};

// Each sign-in issues a new 64-character token, valid for 72 hours, and returns the tenant. The
// issued token then opens the status route.
TEST_F(AccountServiceTest, SignInIssuesFreshTokensThatOpenTheStatus) {
    const auto first = nlohmann::json::parse(
        call("POST", "/api/auth/login", "", R"({"email":"op@example.org","password":"pw 1"})"));
    ASSERT_EQ(first["code"], 0) << first;
    const std::string token = first["data"]["token"];
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(first["data"]["ttl_hours"], 72);
    EXPECT_EQ(first["data"]["tenant"]["email"], "op@example.org");
    EXPECT_EQ(first["data"]["tenant"]["id"], "tenant-0001");

    const auto second = nlohmann::json::parse(
        call("POST", "/api/auth/login", "", R"({"password":"pw 1","email":"op@example.org"})"));
    EXPECT_NE(second["data"]["token"], token);
    // Both tokens are kept in issued_tokens; the second sign-in adds a token and does not replace
    // the first.
    EXPECT_EQ(account->issued_tokens().size(), 2u);

    const auto status =
        nlohmann::json::parse(call("GET", "/api/kernel/status", "Authorization: Bearer " + token + "\r\n", ""));
    EXPECT_EQ(status["code"], 0);
    // Both sides are compared as parsed JSON, so spacing and key order in the service's text do
    // not matter.
    EXPECT_EQ(status["data"], nlohmann::json::parse(AccountService::status_view_json()));
}

// Wrong credentials and bad tokens are refused in the envelope's code. The refusals issue no
// token, and a refused status carries no data.
TEST_F(AccountServiceTest, RefusesWrongCredentialsAndTokens) {
    auto code_of = [](const std::string& body) { return nlohmann::json::parse(body)["code"].get<int>(); };
    EXPECT_EQ(code_of(call("POST", "/api/auth/login", "", R"({"email":"op@example.org","password":"pw"})")), 401);
    // The email is compared case-sensitively, so a capitalised form of the right address is
    // refused.
    EXPECT_EQ(code_of(call("POST", "/api/auth/login", "", R"({"email":"OP@example.org","password":"pw 1"})")), 401);
    // A body that is not JSON gets 400, not the 401 of a wrong password.
    EXPECT_EQ(code_of(call("POST", "/api/auth/login", "", "not json")), 400);
    EXPECT_TRUE(account->issued_tokens().empty());

    EXPECT_EQ(code_of(call("GET", "/api/kernel/status", "", "")), 401);
    // A Bearer prefix with nothing after it is refused just like a missing header.
    EXPECT_EQ(code_of(call("GET", "/api/kernel/status", "Authorization: Bearer \r\n", "")), 401);
    EXPECT_EQ(code_of(call("GET", "/api/kernel/status", "Authorization: Bearer nope\r\n", "")), 401);
    const auto status = nlohmann::json::parse(call("GET", "/api/kernel/status", "", ""));
    EXPECT_FALSE(status.contains("data"));
}

// With a request log set, each request adds one line. Values named as secrets, the secret
// positions of known array bodies and secret query values are redacted. Control characters never
// reach the file.
TEST_F(AccountServiceTest, LogFileHoldsOneLinePerRequestWithoutSecrets) {
    // The process id keeps concurrent test runs from writing to the same file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("local-service-log-" + std::to_string(::getpid()) + ".txt");
    std::filesystem::remove(path);
    // A false result from set_request_log means the log was set up; the ASSERT stops the test
    // otherwise.
    ASSERT_FALSE(service.set_request_log({.file = path.string()}));

    const auto login = nlohmann::json::parse(
        call("POST", "/api/auth/login", "", R"({"email":"op@example.org","password":"pw 1"})"));
    const std::string token = login["data"]["token"];
    // The array forms, refused by the service, carry their secrets by position only.
    (void)call("POST", "/api/auth/login", "", R"(["op@example.org","pw 1"])");
    (void)call("POST", "/api/providers", "", R"(["p","openai","https://x.example","m","sk-secret"])");
    (void)call("GET", "/api/kernel/status", "Authorization: Bearer " + token + "\r\n", "");
    (void)call("POST", "/api/x", "", "line\nbreak");
    // Where the service knows no secret positions, an array is only counted.
    (void)call("POST", "/api/auth/login/", "", R"(["op@example.org","pw 1"])");
    (void)call("PUT", "/api/auth/login", "", R"(["op@example.org","pw 1"])");
    (void)call("POST", "/api/models/completions", "", R"(["op@example.org","pw 1"])");
    // Names the service ignores, and secrets in the target.
    (void)call("POST", "/api/auth/login", "", R"({"email":"op@example.org","Password":"pw 1","API_KEY":"sk-secret"})");
    (void)call("GET", "/api/kernel/status?password=pw%201&Token=" + token, "", "");
    // Controls a terminal acts on: escaped in a body; a request line holding them is refused, and not logged.
    (void)call("POST", "/api/x", "", "{\"s\":\"\x7f\xc2\x9b" "31m\\u001b[2K\"}");
    {
        // The escape bytes in this request line make it malformed. It gets 400 and, as the
        // expected text shows, no log line.
        Socket client(service.port());
        client.send("GET /api/x?x=\x1b[2K\x1b[1GFORGED HTTP/1.1\r\n\r\n");
        EXPECT_TRUE(client.read_to_close().starts_with("HTTP/1.1 400 Bad Request\r\n"));
    }

    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // Lines appear in request order: method, target, whether an Authorization header came, then
    // the body. Password and API_KEY are redacted whatever their case. Login position 2 and
    // providers position 5 are redacted. Arrays at other paths or methods are only counted.
    // "line\nbreak" is reported as its 10 bytes. The token sent as a bearer shows only as
    // authorization=yes, and query values with secret names become [redacted].
    EXPECT_EQ(text.str(),
              "POST /api/auth/login authorization=no body={\"email\":\"op@example.org\",\"password\":\"[redacted]\"}\n"
              "POST /api/auth/login authorization=no body=[\"op@example.org\",\"[redacted]\"]\n"
              "POST /api/providers authorization=no body=[\"p\",\"openai\",\"https://x.example\",\"m\",\"[redacted]\"]\n"
              "GET /api/kernel/status authorization=yes body=\n"
              "POST /api/x authorization=no body=(10 bytes that did not parse as JSON)\n"
              "POST /api/auth/login/ authorization=no body=\"[array of 2 elements]\"\n"
              "PUT /api/auth/login authorization=no body=\"[array of 2 elements]\"\n"
              "POST /api/models/completions authorization=no body=\"[array of 2 elements]\"\n"
              "POST /api/auth/login authorization=no body={\"email\":\"op@example.org\",\"Password\":\"[redacted]\","
              "\"API_KEY\":\"[redacted]\"}\n"
              "GET /api/kernel/status?password=[redacted]&Token=[redacted] authorization=no body=\n"
              "POST /api/x authorization=no body={\"s\":\"\\u007f\\u009b31m\\u001b[2K\"}\n");
    // No secret survives anywhere, not even the percent-encoded password from the query.
    for (const std::string& secret : {"pw 1"s, "pw%201"s, "sk-secret"s, token}) {
        EXPECT_EQ(text.str().find(secret), std::string::npos) << secret;
    }
    const std::string log = text.str();
    // Every byte is scanned. Bytes below 0x20 other than newline, 0x7f, and 0xc2 followed by 0x80
    // to 0x9f all count as control bytes.
    for (std::size_t i = 0; i < log.size(); ++i) {
        const auto byte = static_cast<unsigned char>(log[i]);
        // At the last byte there is no next byte; 0 stands in for it so a lone 0xc2 at the end is
        // not flagged.
        const auto next = i + 1 < log.size() ? static_cast<unsigned char>(log[i + 1]) : 0;
        const bool control = (byte < 0x20 && byte != '\n') || byte == 0x7f || (byte == 0xc2 && next >= 0x80 && next <= 0x9f);
        EXPECT_FALSE(control) << "a control byte at " << i;
    }
    std::filesystem::remove(path);
}

// A second server asked for the first server's port fails to start, and the error text begins with
// "bind: ".
TEST(ServerStart, BusyPortIsAnError) {
    Server first;
    ASSERT_TRUE(first.start());
    Server second;
    const auto started = second.start(first.port());
    ASSERT_FALSE(started);
    EXPECT_TRUE(started.error().starts_with("bind: ")) << started.error();
}

}  // namespace
}  // namespace orvan::local_service
