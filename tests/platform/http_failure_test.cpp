// How failures are described: before the response head ("error sending
// request for url (…)"), after it ("error decoding response body"), TLS
// servers that cannot be verified, and a dropped task.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>

#include "http_test_servers.hpp"
#include "platform/async/queue_executor.hpp"
#include "platform/async/task.hpp"
#include "platform/http/http_client.hpp"
#include "platform/http/http_transfer.hpp"
#include "platform/http/prepared_request.hpp"
#include "support/closed_port.hpp"

using namespace orvan::http;
using namespace orvan::http::testing;
using orvan::testing::closed_port;
using namespace std::chrono_literals;

namespace {

void expect_failure(const std::expected<Response, Failure>& outcome, Failure::Stage stage,
                    const std::string& description) {
    ASSERT_FALSE(outcome) << "status " << outcome->status;
    EXPECT_EQ(outcome.error().stage, stage);
    EXPECT_EQ(outcome.error().description, description);
}

std::string sending_error(const std::string& url) { return "error sending request for url (" + url + ")"; }

}  // namespace

TEST(HttpFailure, PeerMisbehaviourIsSortedByWhetherTheHeadArrived) {
    struct Case {
        const char* what;
        std::string reply;  // written after the request is read; then the connection closes
        Failure::Stage stage;
        bool names_url;
    };
    const Case cases[] = {
        {"closes without answering", "", Failure::Stage::Send, true},
        {"closes inside the head", "HTTP/1.1 200 OK\r\nContent-Len", Failure::Stage::Send, true},
        {"answers with no HTTP at all", "hello\r\n\r\n", Failure::Stage::Send, true},
        {"closes before Content-Length bytes",
         "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789", Failure::Stage::Body, false},
        {"breaks off a chunked body", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc",
         Failure::Stage::Body, false},
        {"sends a malformed chunk", "HTTP/1.1 500 Oops\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
         Failure::Stage::Body, false},
        {"closes the body of a 100-continue answer",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot", Failure::Stage::Body,
         false},
        {"closes after an interim head only", "HTTP/1.1 100 Continue\r\n\r\n", Failure::Stage::Send, true},
    };
    for (const auto& c : cases) {
        RawServer server([&](RawConnection& connection) {
            connection.read_request();
            connection.write(c.reply);
        });
        const auto outcome = send_now({.method = "GET", .url = server.url("/api/health?x=1")});
        SCOPED_TRACE(c.what);
        expect_failure(outcome, c.stage,
                       c.names_url ? sending_error(server.url("/api/health?x=1")) : "error decoding response body");
    }
}

TEST(HttpFailure, ErrorStatusesAndBodiesComeBackAsResponses) {
    RawServer server([](RawConnection& connection) {
        connection.read_request();
        // No length: the body runs until the server closes, which is a complete body.
        connection.write("HTTP/1.1 430 Whatever\r\nContent-Encoding: gzip\r\nConnection: close\r\n\r\n\x1f\x8b raw");
    });
    const auto outcome = send_now({.method = "GET", .url = server.url("/x")});
    ASSERT_TRUE(outcome) << outcome.error().description;
    EXPECT_EQ(outcome->status, 430);
    EXPECT_EQ(outcome->body, "\x1f\x8b raw");  // not decoded
}

namespace {

// Writes `framing(piece)` for as long as the peer reads; returns the bytes
// of body it got out.
std::size_t write_until_peer_stops(RawConnection& connection,
                                   const std::function<std::string(std::string_view)>& framing) {
    const std::string piece(1 << 20, 'x');
    const std::string framed = framing(piece);
    std::size_t body_bytes = 0;
    while (connection.write(framed)) body_bytes += piece.size();
    return body_bytes;
}

}  // namespace

TEST(HttpFailure, ABodyThatNeverEndsIsCutOffAtTheLimit) {
    struct Case {
        const char* what;
        std::string head;
        bool chunked;
    };
    const Case cases[] = {
        {"declares a terabyte", "HTTP/1.1 200 OK\r\nContent-Length: 1099511627776\r\n\r\n", false},
        {"no length, never closes", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", false},
        {"chunks without end", "HTTP/1.1 500 Oops\r\nTransfer-Encoding: chunked\r\n\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<std::size_t> sent{0};
        {
            RawServer server([&](RawConnection& connection) {
                connection.read_request();
                connection.write(c.head);
                sent = write_until_peer_stops(connection, [&](std::string_view piece) {
                    if (!c.chunked) return std::string(piece);
                    return fmt::format("{:x}\r\n{}\r\n", piece.size(), piece);
                });
            });
            expect_failure(send_now({.method = "GET", .url = server.url("/endless")}), Failure::Stage::Body,
                           std::string(kBodyTooLargeText));
        }
        // The client hung up near the limit: what it holds stays bounded. The
        // slack is what the two sockets' buffers take in.
        EXPECT_GE(sent.load(), kMaxResponseBodyBytes - (1u << 20));
        EXPECT_LT(sent.load(), kMaxResponseBodyBytes + (32u << 20));
    }
}

TEST(HttpFailure, ABodyOfExactlyTheLimitIsReadWhole) {
    for (const std::size_t length : {kMaxResponseBodyBytes, kMaxResponseBodyBytes + 1}) {
        SCOPED_TRACE(length);
        RawServer server([&](RawConnection& connection) {
            connection.read_request();
            connection.write(fmt::format("HTTP/1.1 200 OK\r\nContent-Length: {}\r\n\r\n", length));
            connection.write(std::string(length, 'y'));
        });
        const auto outcome = send_now({.method = "GET", .url = server.url("/big")});
        if (length == kMaxResponseBodyBytes) {
            ASSERT_TRUE(outcome) << outcome.error().description;
            EXPECT_EQ(outcome->body.size(), length);
        } else {
            expect_failure(outcome, Failure::Stage::Body, std::string(kBodyTooLargeText));
        }
    }
}

TEST(HttpFailure, RefusedConnectionNamesTheParsedUrl) {
    const std::string port = std::to_string(closed_port());
    expect_failure(send_now({.method = "GET", .url = "HTTP://127.0.0.1:" + port + "/a/../api/health"}),
                   Failure::Stage::Send, sending_error("http://127.0.0.1:" + port + "/api/health"));
}

TEST(HttpFailure, UnresolvableHostNamesTheParsedUrl) {
    expect_failure(send_now({.method = "GET", .url = "http://Nonexistent.INVALID/a/./b c"}), Failure::Stage::Send,
                   sending_error("http://nonexistent.invalid/a/b%20c"));
}

namespace {

// A throwaway key and self-signed certificate for 127.0.0.1 (or for another
// name), made with the openssl command in a temporary folder.
class Certificate {
public:
    explicit Certificate(const std::string& subject_alt_name) {
        char folder_template[] = "/tmp/orvan-http-tls-XXXXXX";
        folder_ = mkdtemp(folder_template);
        const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
                                    " -days 2 -subj /CN=orvan-test -addext subjectAltName=" +
                                    subject_alt_name + " -keyout " + key_path() + " -out " + cert_path() +
                                    " 2>/dev/null";
        ok_ = std::system(command.c_str()) == 0;
    }
    ~Certificate() { std::filesystem::remove_all(folder_); }

    bool ok() const { return ok_; }
    std::string key_path() const { return (folder_ / "key.pem").string(); }
    std::string cert_path() const { return (folder_ / "cert.pem").string(); }
    std::string pem() const {
        std::ifstream in(cert_path());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::filesystem::path folder_;
    bool ok_ = false;
};

std::expected<Response, Failure> send_trusting(const std::string& url, const std::string& roots) {
    auto prepared = prepare_request({.method = "GET", .url = url});
    if (!prepared) return std::unexpected(prepared.error());
    std::atomic<bool> cancelled{false};
    return perform_transfer(*prepared, TransferOptions{.root_certificates = roots}, cancelled);
}

}  // namespace

TEST(HttpTls, OnlyTheBuiltInRootsAreTrusted) {
    Certificate certificate("IP:127.0.0.1");
    ASSERT_TRUE(certificate.ok());
    LibServer<httplib::SSLServer> server(certificate.cert_path().c_str(), certificate.key_path().c_str());
    ASSERT_TRUE(server.server().is_valid());
    server.server().Get("/api/health", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content("secure " + request.get_header_value("Accept"), "text/plain");
    });
    server.start();
    const std::string url = server.url("/api/health", "https");

    // A self-signed server is refused by the built-in roots...
    expect_failure(send_now({.method = "GET", .url = url}), Failure::Stage::Send, sending_error(url));

    // ...and accepted once its certificate is the trusted root, so TLS works
    // and the roots given are what verifies.
    const auto trusted = send_trusting(url, certificate.pem());
    ASSERT_TRUE(trusted) << trusted.error().description;
    EXPECT_EQ(trusted->body, "secure */*");
}

TEST(HttpTls, ACertificateForAnotherNameIsRefusedEvenWhenTrusted) {
    Certificate certificate("DNS:elsewhere.test");
    ASSERT_TRUE(certificate.ok());
    LibServer<httplib::SSLServer> server(certificate.cert_path().c_str(), certificate.key_path().c_str());
    server.server().Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("no", "text/plain");
    });
    server.start();
    const std::string url = server.url("/", "https");
    expect_failure(send_trusting(url, certificate.pem()), Failure::Stage::Send, sending_error(url));
}

TEST(HttpTls, APlainHttpServerFailsTheHandshake) {
    RawServer plain([](RawConnection& connection) {
        // Answers the TLS hello with plain HTTP.
        connection.write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        connection.wait_for_peer_close(10s);
    });
    const std::string url = "https://127.0.0.1:" + std::to_string(plain.port()) + "/";
    expect_failure(send_now({.method = "GET", .url = url}), Failure::Stage::Send, sending_error(url));
}

TEST(HttpCancel, DroppingTheTaskClosesTheConnectionAndResumesNothing) {
    std::promise<void> request_arrived;
    std::promise<bool> peer_closed;
    RawServer server([&](RawConnection& connection) {
        connection.read_request();
        request_arrived.set_value();
        // Hold the response; the client should hang up by itself.
        peer_closed.set_value(connection.wait_for_peer_close(10s));
    });

    orvan::async::QueueExecutor executor;
    bool resumed = false;
    auto awaiting = [&]() -> orvan::async::Task<void> {
        Request request{.method = "GET", .url = server.url("/slow")};
        auto outcome = co_await send(std::move(request));
        resumed = true;
        (void)outcome;
    };
    {
        orvan::async::Task<void> task = awaiting();
        task.start();
        ASSERT_EQ(request_arrived.get_future().wait_for(10s), std::future_status::ready);
    }  // the page is left: the task is dropped while the server holds the response

    EXPECT_TRUE(peer_closed.get_future().get());
    EXPECT_TRUE(executor.run_until_idle(10s));
    EXPECT_EQ(executor.outstanding(), 0);
    EXPECT_FALSE(resumed);
}
