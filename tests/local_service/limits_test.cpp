// The server's limits seen from a plain socket: each bound passed gets its
// status with an envelope of that code and the connection closes, nothing of
// the request is recorded; what stays within every bound is served as before.
#include "local_service/limits.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "local_service/server.hpp"
#include "raw_client.hpp"

namespace orvan::local_service {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

const Limits kLimits;

// What the tests read from an answer: the status from the status line, the body as JSON, and
// whether a Connection: close field came with it.
struct Refused {
    int status = 0;
    nlohmann::json envelope;
    bool closes = false;
};

Refused refused(const std::string& response) {
    Refused out;
    // "HTTP/1.1 " is nine characters, so the next three are the code: "HTTP/1.1 413 Content Too
    // Large" gives 413. An answer without that start leaves status at 0, which matches no expected
    // code.
    if (response.starts_with("HTTP/1.1 ")) out.status = std::stoi(response.substr(9, 3));
    // With exceptions off, a body that is not JSON parses to a discarded value. That value equals
    // no expected envelope, so the check fails instead of the test throwing.
    out.envelope = nlohmann::json::parse(body_of(response), nullptr, /*allow_exceptions=*/false);
    // The CRLFs on both sides make the match a whole field line after the status line, not text
    // inside some other field.
    out.closes = response.find("\r\nConnection: close\r\n") != std::string::npos;
    return out;
}

// A POST head with chunked transfer and no Content-Length. The chunks follow exactly as given, so
// a case may leave out the closing 0 chunk or break the framing on purpose.
std::string post_chunked(const std::string& chunks) {
    return "POST /api/x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks;
}

// One well-formed chunk: a size line in lowercase hexadecimal, the data, then its CRLF. chunk(1 <<
// 19) gives "80000\r\n" followed by 524,288 bytes of 'a'. 32 bytes hold any size_t in hex.
std::string chunk(std::size_t size) {
    char line[32];
    std::snprintf(line, sizeof line, "%zx\r\n", size);
    return line + std::string(size, 'a') + "\r\n";
}

// Fields named X-0, X-1 and so on. headers(4, 4096) makes four lines of 5 + 4096 + 2 = 4103 bytes,
// 16,412 in all, just over 16,384; headers(101) is one field past 100.
std::string headers(std::size_t count, std::size_t value_bytes = 1) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += "X-" + std::to_string(i) + ": " + std::string(value_bytes, 'v') + "\r\n";
    return out;
}

// Each test gets its own server with the default limits and one route answering /api/x for any
// method, since the cases send both GET and POST.
class LimitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.start());
        service.on("*", "/api/x", Answer::data("1"));
    }
    // One fresh connection per request, read until the server closes it, so every case starts on a
    // clean connection.
    std::string exchange(const std::string& request) {
        Socket client(service.port());
        client.send(request);
        return client.read_to_close();
    }
    Server service;
};

// The message is checked through the whole envelope, which must hold exactly a code equal to the
// status and this message.
struct RefusalCase {
    const char* name;
    std::string request;
    int status;
    std::string message;
};

TEST_F(LimitsTest, EachBoundPassedGetsItsStatusAndAnEnvelopeThenTheConnectionCloses) {
    // 1,048,576 bytes is 1 << 20, the body limit as the messages name it.
    const std::string body_over = "request body over 1048576 bytes";
    // Worked bounds for the cases below. "GET /" plus 8179 bytes plus " HTTP/1.1" is 8193, one
    // over 8192, with the CRLF not counted. Hex 100001 is 1,048,577, one over the limit. Two
    // chunks of 1 << 19 reach the limit exactly, and chunk(1) passes it. A Content-Length or chunk
    // size too long for 64 bits gets 413 as too large, not 400.
    const RefusalCase cases[] = {
        {"bare LF in the request line", "GET /api/x HTTP/1.1\nHost: h\r\n\r\n", 400, "line end without CR"},
        {"bare LF ending a field", "GET /api/x HTTP/1.1\r\nHost: h\n\r\n", 400, "line end without CR"},
        {"a head of bare LFs only", "GET /api/x HTTP/1.1\nHost: h\n\n", 400, "line end without CR"},
        {"bare CR in a field", "GET /api/x HTTP/1.1\r\nHost: a\rb\r\n\r\n", 400, "CR without LF"},
        {"conflicting Content-Length fields",
         "POST /api/x HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nabc", 400,
         "conflicting Content-Length values"},
        {"conflicting Content-Length list", "POST /api/x HTTP/1.1\r\nContent-Length: 3, 2\r\n\r\nabc", 400,
         "conflicting Content-Length values"},
        {"Content-Length not a number", "POST /api/x HTTP/1.1\r\nContent-Length: -3\r\n\r\nabc", 400,
         "invalid Content-Length"},
        {"Content-Length with chunked",
         "POST /api/x HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400,
         "Content-Length together with Transfer-Encoding"},
        {"a coding other than chunked", "POST /api/x HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n",
         501, "transfer coding not implemented: only chunked is"},
        {"Content-Length over the body limit", "POST /api/x HTTP/1.1\r\nContent-Length: 1048577\r\n\r\n", 413,
         body_over},
        {"Content-Length past 64 bits",
         "POST /api/x HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", 413, body_over},
        {"request line over 8 KiB", "GET /" + std::string(8192 - 13, 'a') + " HTTP/1.1\r\n\r\n", 414,
         "request line over 8192 bytes"},
        {"request line over 8 KiB, no line end yet", "GET /" + std::string(9000, 'a'), 414,
         "request line over 8192 bytes"},
        {"101 header fields", "GET /api/x HTTP/1.1\r\n" + headers(101) + "\r\n", 431, "more than 100 header fields"},
        {"header section over 16 KiB", "GET /api/x HTTP/1.1\r\n" + headers(4, 4096) + "\r\n", 431,
         "header section over 16384 bytes"},
        {"one header field over 16 KiB, no line end yet", "GET /api/x HTTP/1.1\r\nX: " + std::string(17000, 'v'),
         431, "header section over 16384 bytes"},
        {"chunk-size line over 1 KiB, no line end yet", post_chunked(std::string(2000, '1')), 400,
         "chunk-size line over 1024 bytes"},
        {"chunk-size line over 1 KiB in extensions", post_chunked("1;" + std::string(1100, 'e') + "\r\na\r\n0\r\n\r\n"),
         400, "chunk-size line over 1024 bytes"},
        {"chunk size beyond the body limit", post_chunked("100001\r\n"), 413, body_over},
        {"chunk size past 64 bits", post_chunked("FFFFFFFFFFFFFFFFFFFF\r\n"), 413, body_over},
        {"chunks adding up past the body limit", post_chunked(chunk(1 << 19) + chunk(1 << 19) + chunk(1)), 413,
         body_over},
        {"bare LF after a chunk size", post_chunked("3\nabc\r\n0\r\n\r\n"), 400, "line end without CR"},
        {"chunk data without its CRLF", post_chunked("3\r\nabcd\r\n0\r\n\r\n"), 400,
         "chunk data not followed by CRLF"},
        {"chunk size not hexadecimal", post_chunked("x3\r\nabc\r\n0\r\n\r\n"), 400, "malformed chunk size"},
        {"chunk size with a stray word", post_chunked("3 abc\r\nabc\r\n0\r\n\r\n"), 400, "malformed chunk size"},
        {"bare LF in the trailers", post_chunked("0\r\nX-Trailer: 1\n\r\n"), 400, "line end without CR"},
        {"101 trailer fields", post_chunked("0\r\n" + headers(101) + "\r\n"), 431, "more than 100 header fields"},
        {"no HTTP version", "NONSENSE\r\n\r\n", 400, "malformed request line"},
        {"a field without a colon", "GET /api/x HTTP/1.1\r\nnot a field\r\n\r\n", 400, "malformed header field"},
    };
    // SCOPED_TRACE tags every failure with the case name, since all the cases share one loop.
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = refused(exchange(c.request));
        EXPECT_EQ(answer.status, c.status);
        // The json initializer is wrapped in parentheses because its commas would otherwise split
        // the macro's arguments.
        EXPECT_EQ(answer.envelope, (nlohmann::json{{"code", c.status}, {"message", c.message}}));
        EXPECT_TRUE(answer.closes);
    }
    EXPECT_EQ(service.request_count(), 0u) << "a refused request is not recorded";
}

// Every expectation below is read off the request line by hand: a method of
// token characters, a target of printable ASCII without a space in origin or
// absolute form, and HTTP/1.1 or HTTP/1.0.
TEST_F(LimitsTest, RequestLinesAreReadAsStrictlyAsHttpHasThem) {
    const std::string target_bytes = "request target holds a space, a control byte or a byte that is not ASCII";
    const std::string not_token = "request method is not a token";
    const std::string no_form = "request target is neither a path nor an http URL";
    const std::string malformed = "malformed request line";
    // The two-spaces and empty-target cases read together: the method ends at the first space and
    // the version begins after the last, so the first target is " /api/x", holding a space, and
    // the second is empty. The NUL cases use the s suffix so the string keeps the bytes after the
    // NUL. DEL and the C1 control split their literals so that the next character is not taken
    // into the hex escape.
    const RefusalCase refused_lines[] = {
        {"a raw space in the target", "GET /api/x?x=a b HTTP/1.1", 400, target_bytes},
        {"ESC in the target", "GET /api/x?x=\x1b[2K\x1b[1GFORGED HTTP/1.1", 400, target_bytes},
        {"NUL in the target", "GET /api/x?x=a\0b HTTP/1.1"s, 400, target_bytes},
        {"BEL in the target", "GET /api/x?x=\a HTTP/1.1", 400, target_bytes},
        {"a tab in the target", "GET /api/x?x=a\tb HTTP/1.1", 400, target_bytes},
        {"DEL in the target", "GET /api/x?x=\x7f" "a HTTP/1.1", 400, target_bytes},
        {"a C1 control in the target, as UTF-8", "GET /api/x?x=\xc2\x9b" "31m HTTP/1.1", 400, target_bytes},
        {"a raw non-ASCII letter in the target", "GET /api/caf\xc3\xa9 HTTP/1.1", 400, target_bytes},
        {"two spaces after the method", "GET  /api/x HTTP/1.1", 400, target_bytes},
        {"a method with @", "G@T /api/x HTTP/1.1", 400, not_token},
        {"a method with ESC", "GET\x1b[2K /api/x HTTP/1.1", 400, not_token},
        {"a method with a NUL", "GE\0T /api/x HTTP/1.1"s, 400, not_token},
        {"no method", " /api/x HTTP/1.1", 400, not_token},
        {"an empty target", "GET  HTTP/1.1", 400, no_form},
        {"a target without its slash", "GET api/x HTTP/1.1", 400, no_form},
        {"authority form", "CONNECT 127.0.0.1:80 HTTP/1.1", 400, no_form},
        {"asterisk form", "OPTIONS * HTTP/1.1", 400, no_form},
        {"an http URL without an authority", "GET http:///api/x HTTP/1.1", 400, no_form},
        {"a URL of another scheme", "GET ftp://h/api/x HTTP/1.1", 400, no_form},
        {"HTTP/1.2", "GET /api/x HTTP/1.2", 400, malformed},
        {"HTTP/2.0", "GET /api/x HTTP/2.0", 400, malformed},
        {"the version in lower case", "GET /api/x http/1.1", 400, malformed},
        {"no version", "GET /api/x", 400, malformed},
    };
    for (const RefusalCase& c : refused_lines) {
        SCOPED_TRACE(c.name);
        // Every line gets the same CRLF, Host field and blank line, so only the request line
        // differs between the cases.
        const auto answer = refused(exchange(c.request + "\r\nHost: h\r\n\r\n"));
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.envelope, (nlohmann::json{{"code", c.status}, {"message", c.message}}));
        EXPECT_TRUE(answer.closes);
    }
    EXPECT_EQ(service.request_count(), 0u) << "a refused request line is not recorded";

    // The route for /api/y is registered with its query, which the absolute-form case with ?a=1
    // reaches; / serves the absolute form that has no path.
    service.on("GET", "/api/y?a=1", Answer::data("2"));
    service.on("GET", "/", Answer::data("3"));
    // Each served case gives the answer's body and the path and query the server recorded. The
    // query keeps its percent escapes, a later '?' and the '#'. An absolute URL's authority is
    // dropped, a scheme in capitals is accepted, and an absolute URL without a path is recorded as
    // /. HTTP/1.0 is still answered with an HTTP/1.1 status line.
    const struct {
        const char* name;
        std::string line;
        std::string body;  // of the answer
        std::string path;
        std::string query;
    } served[] = {
        {"a method of every kind of token character", "M-SEARCH!#$%&'*+.^_`|~1 /api/x HTTP/1.1",
         R"({"code":0,"message":"ok","data":1})", "/api/x", ""},
        {"every printable ASCII character in the target",
         "GET /api/x?q=!$&'()*+,;=:@-._~%20/?[]{}\"<>^`|\\# HTTP/1.1", R"({"code":0,"message":"ok","data":1})",
         "/api/x", "q=!$&'()*+,;=:@-._~%20/?[]{}\"<>^`|\\#"},
        {"absolute form", "GET http://127.0.0.1:9/api/x HTTP/1.1", R"({"code":0,"message":"ok","data":1})",
         "/api/x", ""},
        {"absolute form with a query, routed as its path and query", "GET http://h/api/y?a=1 HTTP/1.1",
         R"({"code":0,"message":"ok","data":2})", "/api/y", "a=1"},
        {"absolute form without a path, its scheme in capitals", "GET HTTP://h HTTP/1.0",
         R"({"code":0,"message":"ok","data":3})", "/", ""},
    };
    for (const auto& c : served) {
        SCOPED_TRACE(c.name);
        // Cleared first, so the count of one and requests()[0] belong to this case alone.
        service.clear_requests();
        Socket client(service.port());
        // Connection: close lets read_to_close end after the single answer.
        client.send(c.line + "\r\nHost: h\r\nConnection: close\r\n\r\n");
        const std::string response = client.read_to_close();
        EXPECT_TRUE(response.starts_with("HTTP/1.1 200 OK\r\n")) << response.substr(0, 200);
        EXPECT_EQ(body_of(response), c.body);
        // ASSERT, so requests()[0] is never read from an empty record.
        ASSERT_EQ(service.request_count(), 1u);
        EXPECT_EQ(service.requests()[0].path(), c.path);
        EXPECT_EQ(service.requests()[0].query(), c.query);
    }
}

TEST_F(LimitsTest, WhatStaysWithinEveryBoundIsServed) {
    // "GET /api/x?" plus 8172 bytes plus " HTTP/1.1" is exactly 8192, the longest line accepted. A
    // body of 1 << 20 and two chunks of 1 << 19 sit exactly on the limit. Repeated Content-Length
    // values that all agree, a list among them, pass. A space before an extension's ';' passes,
    // whereas a stray word after the size is refused.
    const struct {
        const char* name;
        std::string request;
        std::size_t body_bytes;
    } cases[] = {
        {"a body of exactly the limit",
         "POST /api/x HTTP/1.1\r\nContent-Length: 1048576\r\n\r\n" + std::string(1 << 20, 'a'), 1 << 20},
        {"chunks of exactly the limit", post_chunked(chunk(1 << 19) + chunk(1 << 19) + "0\r\n\r\n"), 1 << 20},
        {"the same Content-Length twice",
         "POST /api/x HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 3, 3\r\n\r\nabc", 3},
        {"chunk extensions and trailers",
         post_chunked("3 ;name=value\r\nabc\r\n0\r\nX-Trailer: 1\r\n\r\n"), 3},
        {"a request line of exactly 8 KiB", "GET /api/x?" + std::string(8192 - 20, 'q') + " HTTP/1.1\r\n\r\n", 0},
        {"100 header fields", "GET /api/x HTTP/1.1\r\n" + headers(100) + "\r\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.clear_requests();
        Socket client(service.port());
        client.send(c.request);
        // None of these requests asks to close, so the answer is read with read_response rather
        // than waiting for the connection to end.
        const std::string response = client.read_response();
        EXPECT_TRUE(response.starts_with("HTTP/1.1 200 OK\r\n")) << response.substr(0, 200);
        ASSERT_EQ(service.request_count(), 1u);
        // The recorded body is the data alone: for the chunked case, 1 << 20 bytes without the
        // size lines and CRLFs.
        EXPECT_EQ(service.requests()[0].body.size(), c.body_bytes);
    }
}

TEST_F(LimitsTest, ABodyOverTheLimitIsRefusedBeforeItIsSent) {
    // 100 MB declared, a little sent: the answer comes while the rest is still with the client.
    Socket client(service.port());
    // 104,857,600 bytes is 100 times the 1 MiB limit. With Expect: 100-continue and only 64 KiB of
    // it sent, the refusal has to come from the declared length alone.
    client.send("POST /api/x HTTP/1.1\r\nContent-Length: 104857600\r\nExpect: 100-continue\r\n\r\n" +
                std::string(65536, 'a'));
    const std::string response = client.read_to_close();
    EXPECT_TRUE(response.starts_with("HTTP/1.1 413 Content Too Large\r\n")) << "no 100 Continue first: " << response;
    EXPECT_EQ(refused(response).envelope["code"], 413);
    EXPECT_EQ(service.request_count(), 0u);
}

TEST(LimitsTime, ARequestNotInWithinTheReadTimeGets408) {
    // A 300 ms read time against three requests cut short: a head stopped inside a field, a body
    // with 3 of its 10 bytes, and a chunk with 2 of its 5. Each gets its own connection and must
    // be answered with 408, then closed.
    Server service(Limits{.request_time = 300ms});
    ASSERT_TRUE(service.start());
    for (const std::string& partial : {"GET /api/x HTTP/1.1\r\nHost:"s,
                                       "POST /api/x HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc"s,
                                       post_chunked("5\r\nab")}) {
        SCOPED_TRACE(partial);
        Socket client(service.port());
        client.send(partial);
        const auto answer = refused(client.read_to_close());
        EXPECT_EQ(answer.status, 408);
        EXPECT_EQ(answer.envelope, (nlohmann::json{{"code", 408}, {"message", "request not complete within 300 ms"}}));
        EXPECT_TRUE(answer.closes);
    }
}

TEST(LimitsTime, AnIdleConnectionIsClosedWithoutAnAnswer) {
    // With a 200 ms idle time, the kept-alive connection is closed once no next request comes.
    Server service(Limits{.idle_time = 200ms});
    ASSERT_TRUE(service.start());
    service.on("GET", "/api/x", Answer::data("1"));
    Socket client(service.port());
    client.send("GET /api/x HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(client.read_response().starts_with("HTTP/1.1 200 "));
    // Kept alive, then left idle: the server hangs up, saying nothing.
    EXPECT_EQ(client.read_to_close(), "");
    // connections_open reads 0 once the server has closed its side, the close the client has just
    // seen.
    EXPECT_EQ(service.connections_open(), 0u);
}

// An answer far larger than what the kernel buffers on both sides of a
// loopback connection with a 4 KiB receive buffer.
Answer large_answer(std::size_t bytes) { return Answer::data(json_quote(std::string(bytes, 'a'))); }

TEST(LimitsTime, ClientsThatNeverReadTheirAnswersDoNotKeepOthersOut) {
    // Four connections at a time and 300 ms to send. The 8 clients each ask for four 4 MiB answers
    // on 4 KiB receive buffers and never read.
    Server service(Limits{.send_time = 300ms, .connections = 4});
    ASSERT_TRUE(service.start());
    const std::size_t large = 4 << 20;
    service.on("GET", "/large", large_answer(large));
    service.on("GET", "/api/x", Answer::data("1"));
    std::string pipelined;
    for (int i = 0; i < 4; ++i) pipelined += "GET /large HTTP/1.1\r\n\r\n";
    // Twice as many as the service has threads; none of them reads.
    std::vector<std::unique_ptr<Socket>> stalled;
    for (int i = 0; i < 8; ++i) {
        stalled.push_back(std::make_unique<Socket>(service.port(), 4096));
        stalled.back()->send(pipelined);
    }
    // Waiting for four recorded requests makes the newcomer arrive while answers to stalled
    // clients are under way.
    ASSERT_TRUE(service.wait_for_requests(4, 5s));

    Socket newcomer(service.port());
    newcomer.send("GET /api/x HTTP/1.1\r\nConnection: close\r\n\r\n");
    // With only four connections, the newcomer can be taken only after stalled ones have been
    // dropped; the last test shows that otherwise a fifth connection just waits in the listen
    // queue.
    EXPECT_EQ(body_of(newcomer.read_to_close(5s)), R"({"code":0,"message":"ok","data":1})")
        << "answered while the stalled clients are still connected";

    newcomer.close();

    // Each stalled client finds its connection closed under its first answer.
    for (auto& client : stalled) EXPECT_LT(client->read_to_close(5s).size(), large);
    // The server closes its sides on its own threads, so the count is polled every 10 ms for up to
    // 5 s rather than read once.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (service.connections_open() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(service.connections_open(), 0u);
}

TEST(LimitsTime, AClientThatReadsSlowlyButSteadilyGetsTheWholeAnswer) {
    // A 100 ms send time against a 512 KiB answer, read through a 4 KiB receive buffer at a slow
    // pace.
    Server service(Limits{.send_time = 100ms});
    ASSERT_TRUE(service.start());
    const std::size_t large = 512 << 10;
    service.on("GET", "/large", large_answer(large));
    Socket client(service.port(), 4096);
    client.send("GET /large HTTP/1.1\r\nConnection: close\r\n\r\n");
    const auto start = std::chrono::steady_clock::now();
    const std::string response = client.read_to_close(60s, 20ms);
    const auto took = std::chrono::steady_clock::now() - start;
    // The body is the envelope around a quoted string: 33 bytes for
    // {"code":0,"message":"ok","data":}, plus 524,288 'a's, plus 2 quotes, 524,323 in all.
    EXPECT_EQ(body_of(response).size(), R"({"code":0,"message":"ok","data":})"s.size() + large + 2);
    // The limit is on a pause in progress, not on the answer's whole time.
    EXPECT_GT(took, 10 * 100ms) << "the answer did not outlast the limit: the test shows nothing";
}

TEST(LimitsConnections, ConnectionsPastTheBoundWaitInTheListenQueue) {
    // Four connections at a time, each held on /held until release, so a fifth connection finds no
    // free slot.
    Server service(Limits{.connections = 4});
    ASSERT_TRUE(service.start());
    auto hold = service.hold("GET", "/held", Answer::data("1"));
    service.on("GET", "/api/x", Answer::data("2"));
    std::vector<std::unique_ptr<Socket>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<Socket>(service.port()));
        held.back()->send("GET /held HTTP/1.1\r\nConnection: close\r\n\r\n");
    }
    // wait_arrived(4) makes sure all four held requests were taken before the fifth client
    // connects.
    ASSERT_TRUE(hold->wait_arrived(4, 5s));

    // Connected by the kernel, but not taken: its request waits unread.
    Socket waiting(service.port());
    ASSERT_TRUE(waiting.connected());
    waiting.send("GET /api/x HTTP/1.1\r\nConnection: close\r\n\r\n");
    // Nothing arrives within 300 ms: the request is left unread, not refused, and only four
    // connections have been accepted.
    EXPECT_EQ(waiting.read_to_close(300ms), "");
    EXPECT_EQ(service.connections_accepted(), 4u);
    EXPECT_EQ(service.connections_open(), 4u);

    // Releasing answers the four held requests, whose connections then close, so the fifth is
    // accepted and served, and the accepted count becomes 5.
    hold->release();
    EXPECT_EQ(body_of(waiting.read_to_close()), R"({"code":0,"message":"ok","data":2})");
    for (auto& client : held) EXPECT_EQ(body_of(client->read_to_close()), R"({"code":0,"message":"ok","data":1})");
    EXPECT_EQ(service.connections_accepted(), 5u);
}

}  // namespace
}  // namespace orvan::local_service
