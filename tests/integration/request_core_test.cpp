// The request core against the local service on 127.0.0.1: the headers of
// each kind of request, the message text of every failure cause and the
// order in which they are tested, and what absent or null `data` gives.
#include "api/client/request_core.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "api/client/quoted_body.hpp"
#include "api/records/account_records.hpp"
#include "api/records/request_bodies.hpp"
#include "integration/service_fixture.hpp"
#include "support/closed_port.hpp"
#include "support/failing_thread_starts.hpp"
#include "platform/http/http_client.hpp"

namespace orvan::testing {
namespace {

using api::Method;
using api::request;
using orvan::testing::closed_port;
using namespace std::string_literals;

// Header names as they arrived, lower-cased, for comparing whole sets.
std::vector<std::string> lower_names(const RecordedRequest& seen) {
    std::vector<std::string> names;
    // Each name is copied before it is lowered, so the recorded request is untouched. Arrival
    // order is kept, so the comparisons below check the order the headers were sent in as well as
    // which ones were sent.
    for (auto name : seen.header_names()) {
        // Only ASCII capitals are shifted and every other byte passes unchanged, so the result
        // does not depend on the locale.
        for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        names.push_back(name);
    }
    return names;
}

using RequestHeaders = ServiceTest;

TEST_F(RequestHeaders, GetSendsAcceptAndTheTokenOnly) {
    // The answer only has to succeed; this test checks what went out.
    service.on("GET", "/api/kernel/status", Answer::data("1"));
    ASSERT_TRUE(run(request(Method::Get, "/api/kernel/status", "tok-1", std::nullopt)));
    // only_request also fails the test when the service saw more or fewer than one request.
    const auto seen = only_request();
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.target, "/api/kernel/status");
    // A GET without a body carries exactly these three headers in this order, with neither
    // content-type nor content-length.
    EXPECT_EQ(lower_names(seen), (std::vector<std::string>{"host", "authorization", "accept"}));
    EXPECT_EQ(seen.header("Authorization"), "Bearer tok-1");
    // header_values gives every value sent under the name, so a one-element vector shows that
    // Accept was sent exactly once.
    EXPECT_EQ(seen.header_values("Accept"), std::vector<std::string>{"application/json"});
    EXPECT_EQ(seen.body, "");
}

TEST_F(RequestHeaders, EmptyTokenSendsNoAuthorization) {
    // Method "*" answers any method, so the GET and the DELETE below reach the same route.
    service.on("*", "/api/x", Answer::data("1"));
    ASSERT_TRUE(run(request(Method::Get, "/api/x", "", std::nullopt)));
    ASSERT_TRUE(run(request(Method::Delete, "/api/x", "", std::nullopt)));
    const auto seen = service.requests();
    // requests() lists them in arrival order: seen[0] is the GET and seen[1] the DELETE.
    ASSERT_EQ(seen.size(), 2u);
    // An empty token drops the Authorization header entirely rather than sending "Bearer " with
    // nothing after it.
    EXPECT_EQ(lower_names(seen[0]), (std::vector<std::string>{"host", "accept"}));
    EXPECT_EQ(seen[1].method, "DELETE");
    EXPECT_EQ(lower_names(seen[1]), (std::vector<std::string>{"host", "accept"}));
}

TEST_F(RequestHeaders, TokenGoesOutUnchangedSpacesIncluded) {
    service.on("GET", "/api/x", Answer::data("1"));
    ASSERT_TRUE(run(request(Method::Get, "/api/x", "  t k  ", std::nullopt)));
    // The raw head is searched with CRLF on both sides, so the match must be a whole header line.
    // That line is "Bearer ", then the token's two leading blanks, "t k" and its two trailing
    // blanks, with no trimming.
    EXPECT_NE(only_request().head.find("\r\nAuthorization: Bearer   t k  \r\n"), std::string::npos);
}

TEST_F(RequestHeaders, PostSendsAcceptContentTypeAndTheBody) {
    service.on("POST", "/api/kernel/forget", Answer::data(R"({"cleared":1,"note":""})"));
    // ForgetResult is converted from the answer's data, where "cleared":1 gives result->cleared ==
    // 1.
    const auto result = run(api::post<api::ForgetResult>("/api/kernel/forget", "tok",
                                                         api::ForgetRequest{.subject = "alice", .reason = "gone"}));
    // The streamed error() is evaluated only when the assertion fails, so it is never called on a
    // success.
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->cleared, 1u);
    const auto seen = only_request();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(lower_names(seen),
              (std::vector<std::string>{"host", "authorization", "accept", "content-type", "content-length"}));
    EXPECT_EQ(seen.header_values("Accept"), std::vector<std::string>{"application/json"});
    EXPECT_EQ(seen.header_values("Content-Type"), std::vector<std::string>{"application/json"});
    // The body is compact JSON with no blanks, and its fields come in the order subject, reason.
    EXPECT_EQ(seen.body, R"({"subject":"alice","reason":"gone"})");
}

TEST_F(RequestHeaders, PostWithoutTokenSendsNoAuthorization) {
    // An envelope with code 0 and no data is enough for post_discard to succeed.
    service.on("POST", "/api/x", Answer::envelope(0, "ok"));
    ASSERT_TRUE(run(api::post_discard("/api/x", "", api::BackupVerifyRequest{.id = "b1"})));
    const auto seen = only_request();
    // These are the headers of a POST with a token, less authorization.
    EXPECT_EQ(lower_names(seen), (std::vector<std::string>{"host", "accept", "content-type", "content-length"}));
    EXPECT_EQ(seen.body, R"({"id":"b1"})");
}

TEST_F(RequestHeaders, TokenWithLineBreakIsNotSent) {
    // A carriage return and line feed in the token make the request fail while it is being built.
    const auto result = run(request(Method::Get, "/api/x", "a\r\nX-Injected: 1", std::nullopt));
    EXPECT_EQ(result, std::unexpected("网络错误：builder error"s));
    // Zero recorded requests show that the failure came before any connection, not from the
    // service's answer.
    EXPECT_EQ(service.request_count(), 0u);
}

TEST_F(RequestHeaders, BaseUrlEndingInSlashGivesTwoSlashes) {
    // ScopedBaseUrl replaces the base for this scope only. The core joins base and path as they
    // are, so a base ending in "/" plus "/api/health" gives the target "//api/health", and the
    // route below must match it exactly.
    ScopedBaseUrl slash(service.base_url() + "/");
    service.on("GET", "//api/health", Answer::data("1"));
    ASSERT_TRUE(run(request(Method::Get, "/api/health", "", std::nullopt)));
    EXPECT_EQ(only_request().target, "//api/health");
}

TEST_F(RequestHeaders, PathIsAppendedAsPlainTextAndParsedByUrlRules) {
    // Any method on any path gets an answer, so only the target the service saw matters and the
    // result is discarded.
    service.on("*", "*", Answer::data("1"));
    // No escaping by the core: the URL parser encodes the blank and keeps "%2F".
    (void)run(request(Method::Get, "/api/a b/%2F?q=x y", "", std::nullopt));
    // The blanks in the path and the query become "%20", while "%2F" arrives as written rather
    // than decoded to a slash.
    EXPECT_EQ(only_request().target, "/api/a%20b/%2F?q=x%20y");
}

struct FailureCase {
    // Gives the instance its test name and is what PrintTo prints.
    const char* name;
    Answer answer;
    std::string expected;  // the message text; empty: success
};

// gtest finds this overload through argument lookup and prints only the case name, not the
// Answer's contents, which keeps failure output short.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class RequestFailures : public ServiceTest, public ::testing::WithParamInterface<FailureCase> {};

// Each case answers GET /api/x and the request sends the token "tok". The cases fix the order of
// the tests. A body cut short fails as a read even with status 500. After the read, the status is
// tested, then the envelope is parsed, then its code.
TEST_P(RequestFailures, MessageText) {
    service.on("GET", "/api/x", GetParam().answer);
    const auto result = run(request(Method::Get, "/api/x", "tok", std::nullopt));
    if (GetParam().expected.empty()) {
        EXPECT_TRUE(result) << result.error();
    } else {
        // ASSERT rather than EXPECT, so that error() below is never called on a success.
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), GetParam().expected);
    }
}

// This is a well-formed envelope with code 0. With status 500 it still fails, with the status text
// and the body quoted as sent; with status 299 it passes. An unknown status such as 430 gets
// "<unknown status code>". A 302 without Location is not followed. A 204 with no body reaches the
// envelope parse. Each invalid UTF-8 sequence in a quoted body or a message becomes one
// replacement character.
const std::string kOkEnvelope = R"({"code":0,"message":"ok","data":{"a":1}})";

INSTANTIATE_TEST_SUITE_P(
    Causes, RequestFailures,
    ::testing::Values(
        FailureCase{"NotFound", Answer::text(404, "not found"), "HTTP 404 Not Found：not found"},
        FailureCase{"ValidEnvelopeWith500", Answer::text(500, kOkEnvelope),
                    "HTTP 500 Internal Server Error：" + kOkEnvelope},
        FailureCase{"NoJsonWith500", Answer::text(500, "<html>oops</html>"),
                    "HTTP 500 Internal Server Error：<html>oops</html>"},
        FailureCase{"Teapot", Answer::text(418, "short"), "HTTP 418 I'm a teapot：short"},
        FailureCase{"UnknownStatus", Answer::text(430, "busy"), "HTTP 430 <unknown status code>：busy"},
        FailureCase{"RedirectWithoutLocation", Answer::text(302, "moved?"), "HTTP 302 Found：moved?"},
        FailureCase{"EmptyBody", Answer::text(200, ""),
                    "响应解析失败：EOF while parsing a value at line 1 column 0（原始：）"},
        FailureCase{"HtmlBody", Answer::text(200, "<p>"), "响应解析失败：expected value at line 1 column 1（原始：<p>）"},
        FailureCase{"ServiceCode", Answer::envelope(7, "denied"), "[7] denied"},
        FailureCase{"NegativeCodeEmptyMessage", Answer::envelope(-1, ""), "[-1] "},
        FailureCase{"Status299Passes", Answer::text(299, kOkEnvelope), ""},
        FailureCase{"Status204ReachesTheEnvelopeReader", Answer::text(204, ""), "响应解析失败：EOF while parsing a value at line 1 column 0（原始：）"},
        FailureCase{"InvalidUtf8InStatusText", Answer::text(404, "a\xff\xfe" "b"),
                    "HTTP 404 Not Found：a\xEF\xBF\xBD\xEF\xBF\xBD" "b"},
        FailureCase{"InvalidUtf8InMessage", Answer::text(200, "{\"code\":9,\"message\":\"x\xC3(\"}"),
                    "[9] x\xEF\xBF\xBD("},
        FailureCase{"CutOffBody", Answer::cut_off(200, R"({"code":0,"mess)", 400),
                    "读取响应失败：error decoding response body"},
        FailureCase{"CutOffBodyBeforeStatusTest", Answer::cut_off(500, "x", 10),
                    "读取响应失败：error decoding response body"}),
    [](const auto& info) { return std::string(info.param.name); });

using RequestTransport = ServiceTest;

TEST_F(RequestTransport, ConnectionClosedBeforeTheHead) {
    // raw_bytes("") makes the service close the connection without sending a head. The failure is
    // the network text with the full URL in parentheses.
    service.on("GET", "/api/x", Answer::raw_bytes(""));
    EXPECT_EQ(run(request(Method::Get, "/api/x", "", std::nullopt)),
              std::unexpected("网络错误：error sending request for url (" + service.base_url() + "/api/x)"));
}

TEST_F(RequestTransport, RefusedPort) {
    const std::string base = "http://127.0.0.1:" + std::to_string(closed_port());
    ScopedBaseUrl refused(base);
    EXPECT_EQ(run(request(Method::Get, "/api/health", "", std::nullopt)),
              std::unexpected("网络错误：error sending request for url (" + base + "/api/health)"));
}

TEST_F(RequestTransport, HostThatDoesNotResolve) {
    // The reserved ".invalid" domain never resolves. The text is the same as for a refused port,
    // so the message does not tell these causes apart.
    ScopedBaseUrl unknown("http://no-such-host.invalid");
    EXPECT_EQ(run(request(Method::Get, "/api/health", "", std::nullopt)),
              std::unexpected("网络错误：error sending request for url (http://no-such-host.invalid/api/health)"s));
}

TEST_F(RequestTransport, EmptyBaseUrlCannotBeBuilt) {
    // With an empty base the URL is only "/api/health". That is not absolute, so the request
    // cannot be built, and the text is the same as for a token with a line break.
    ScopedBaseUrl empty("");
    EXPECT_EQ(run(request(Method::Get, "/api/health", "", std::nullopt)),
              std::unexpected("网络错误：builder error"s));
}

TEST_F(RequestTransport, TenRedirectsAreFollowedEleventhFails) {
    // Ten redirects come first, then the data answer. Ten hops plus the final request make the 11
    // recorded requests, and the last target carries hop=10.
    service.redirect_chain("GET", "/api/ten", 10, Answer::data("\"there\""));
    // get<std::string> converts the JSON string "\"there\"" to the text there.
    const auto followed = run(api::get<std::string>("/api/ten", ""));
    EXPECT_EQ(followed, "there");
    EXPECT_EQ(service.request_count(), 11u);
    EXPECT_EQ(service.requests().back().target, "/api/ten?hop=10");

    // Eleven hops are more than the client follows.
    service.redirect_chain("GET", "/api/eleven", 11, Answer::data("1"));
    const auto refused = run(request(Method::Get, "/api/eleven", "", std::nullopt));
    ASSERT_FALSE(refused);
    // Only the start and the closing parenthesis are compared, so the exact URL where the chain
    // stopped is left open.
    EXPECT_TRUE(refused.error().starts_with("网络错误：error following redirect for url (" + service.base_url()))
        << refused.error();
    EXPECT_TRUE(refused.error().ends_with(")"));
}

// What each request function makes of an envelope with code 0 and no data,
// and of one whose data is null.
class AbsentOrNullData : public ServiceTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        // The base SetUp runs first so the service is started before the route below is
        // registered.
        ServiceTest::SetUp();
        // "absent" leaves the envelope without a data key; any other parameter sends "data":null.
        const std::optional<std::string_view> data =
            std::string_view(GetParam()) == "absent" ? std::nullopt : std::optional<std::string_view>("null");
        service.on("*", "/api/x", Answer::envelope(0, "ok", data));
    }
};

TEST_P(AbsentOrNullData, RecordListTextAndJsonValue) {
    // Absent and null data end alike. Each typed conversion fails with "invalid type: null" and
    // the kind it expected, so absent data is read as null.
    EXPECT_EQ(run(api::get<api::SubscriptionView>("/api/x", "t")),
              std::unexpected("数据解析失败：invalid type: null, expected struct SubscriptionView"s));
    EXPECT_EQ(run(api::post<api::TokenView>("/api/x", "t", api::LoginRequest{})),
              std::unexpected("数据解析失败：invalid type: null, expected struct TokenView"s));
    EXPECT_EQ(run(api::get<std::vector<api::Plan>>("/api/x", "t")),
              std::unexpected("数据解析失败：invalid type: null, expected a sequence"s));
    EXPECT_EQ(run(api::get<std::vector<api::json::Value>>("/api/x", "t")),
              std::unexpected("数据解析失败：invalid type: null, expected a sequence"s));
    EXPECT_EQ(run(api::post<std::string>("/api/x", "t", api::LoginRequest{})),
              std::unexpected("数据解析失败：invalid type: null, expected a string"s));
    // A json::Value result takes the null as it comes and equals a default Value, and so does the
    // untyped request.
    EXPECT_EQ(run(api::get<api::json::Value>("/api/x", "t")), api::json::Value{});
    EXPECT_EQ(run(request(Method::Get, "/api/x", "t", std::nullopt)), api::json::Value{});
}

TEST_P(AbsentOrNullData, DiscardingFunctionsSucceed) {
    // Functions that discard the data never convert it, so neither absent nor null data makes them
    // fail.
    EXPECT_TRUE(run(api::post_discard("/api/x", "t", api::LoginRequest{})));
    EXPECT_TRUE(run(api::del("/api/x", "t")));
}

// Each test above runs once with the data absent and once with it null.
INSTANTIATE_TEST_SUITE_P(Data, AbsentOrNullData, ::testing::Values("absent", "null"));

TEST(QuotedBody, CutsAfter64KBBetweenCharacters) {
    // The quote keeps at most kLimit bytes of the body and never splits a UTF-8 character. When
    // anything is cut, the three-byte "…" follows, so a quote can be up to kLimit + 3 bytes long.
    constexpr std::size_t kLimit = api::kQuotedBodyBytes;
    ASSERT_EQ(kLimit, 65536u);
    const std::string a(kLimit, 'a');
    struct Case {
        const char* name;
        std::string body;
        std::string quoted;
    };
    // a.substr(3) is 65533 bytes, so "中" ends exactly at 65536 and is kept, while "x" is cut.
    // a.substr(2) plus "中" is 65537 bytes, so the whole character is dropped. The 4-byte and
    // 2-byte characters placed after 65535 bytes are dropped whole in the same way.
    const Case cases[] = {
        {"empty", "", ""},
        {"exactly the limit", a, a},
        {"one byte over", a + "b", a + "…"},
        {"a character ends at the limit", a.substr(3) + "中" + "x", a.substr(3) + "中" + "…"},
        {"a 3-byte character across the limit", a.substr(2) + "中", a.substr(2) + "…"},
        {"a 4-byte character across the limit", a.substr(1) + "😀" + "z", a.substr(1) + "…"},
        {"a 2-byte character across the limit", a.substr(1) + "é", a.substr(1) + "…"},
        {"the limit of 3-byte characters",
         [] {
             // This body holds 21847 characters, or 65541 bytes, because the loop stops when one
             // more character would pass kLimit + 5.
             std::string text;
             while (text.size() + 3 <= kLimit + 5) text += "中";
             return text;
         }(),
         [] {
             // The quote keeps 21845 characters, or 65535 bytes, because a 21846th would end at
             // 65538, past the limit.
             std::string text;
             while (text.size() + 3 <= kLimit) text += "中";
             return text + "…";
         }()},
    };
    for (const auto& c : cases) {
        const std::string quoted = api::quoted_body(c.body);
        // Sizes are compared first so that a mismatch reports two lengths. The EXPECT_TRUE below
        // then avoids printing two 64 KB strings.
        EXPECT_EQ(quoted.size(), c.quoted.size()) << c.name;
        EXPECT_TRUE(quoted == c.quoted) << c.name;
    }
}

// Failure texts that quote the body quote at most its first 64 KB.
TEST_F(RequestTransport, LongBodiesAreQuotedCutInFailureTexts) {
    // head is one byte short of the limit, so "中" fills bytes 65535 to 65537. The cut falls inside
    // it, and the whole character is dropped.
    const std::string head(api::kQuotedBodyBytes - 1, 'h');
    const std::string long_body = head + "中" + std::string(200000, 't');  // "中" lies across the limit
    service.on("GET", "/api/status", Answer::text(502, long_body));
    service.on("GET", "/api/envelope", Answer::text(200, long_body));
    service.on("GET", "/api/whole", Answer::text(404, std::string(api::kQuotedBodyBytes, 'w')));

    // A status failure and an envelope parse failure cut the quote the same way: head, then "…".
    EXPECT_EQ(run(request(Method::Get, "/api/status", "", std::nullopt)),
              std::unexpected("HTTP 502 Bad Gateway：" + head + "…"));
    EXPECT_EQ(run(request(Method::Get, "/api/envelope", "", std::nullopt)),
              std::unexpected("响应解析失败：expected value at line 1 column 1（原始：" + head + "…）"));
    // A body of exactly kQuotedBodyBytes is quoted whole, without "…".
    EXPECT_EQ(run(request(Method::Get, "/api/whole", "", std::nullopt)),
              std::unexpected("HTTP 404 Not Found：" + std::string(api::kQuotedBodyBytes, 'w')));
}

TEST_F(RequestTransport, BodyOverTheLimitFailsAsARead) {
    // This body is one byte past the HTTP client's response limit.
    const std::string too_long(orvan::http::kMaxResponseBodyBytes + 1, 'x');
    service.on("GET", "/api/huge", Answer::text(200, too_long));
    service.on("GET", "/api/huge-error", Answer::text(500, too_long));
    const auto expected = std::unexpected("读取响应失败：error reading response body: larger than 32 MiB"s);
    EXPECT_EQ(run(request(Method::Get, "/api/huge", "", std::nullopt)), expected);
    // The 500 gets the same read text as the 200, because the body is read before the status is
    // tested.
    EXPECT_EQ(run(request(Method::Get, "/api/huge-error", "", std::nullopt)), expected);
}

TEST_F(RequestTransport, NoThreadToSendOnGivesTheNetworkText) {
    // The process-wide pool refuses only before it ever had a thread, so this
    // runs in a fresh process.
    auto send_without_threads = [&] {
        const std::string expected = "网络错误：error sending request for url (" + service.base_url() +
                                     "/api/x): cannot start a worker thread: Resource temporarily unavailable";
        // no_threads stays alive for the request below, and the expected text says that no worker
        // thread could be started.
        orvan::testing::FailingThreadStarts no_threads;
        const auto result = run(request(Method::Get, "/api/x", "", std::nullopt));
        // The check needs both the exact text and zero recorded requests, so the failure must come
        // before anything is sent.
        const bool as_expected = !result && result.error() == expected && service.request_count() == 0;
        // On a mismatch the child writes what it got to stderr for the log, since only its exit
        // code reaches the parent.
        if (!as_expected) std::cerr << (result ? "success" : result.error()) << "\n";
        // std::_Exit ends the child at once, without destructors or atexit handlers, so the exit
        // code is the only result the parent sees.
        std::_Exit(as_expected ? 0 : 1);
    };
    // The threadsafe style runs the child as a fresh execution of the test binary rather than a
    // plain fork, which gives it the fresh process the comment above calls for.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The empty pattern accepts any stderr output, so the verdict rests on exit code 0 alone.
    EXPECT_EXIT(send_without_threads(), ::testing::ExitedWithCode(0), "");
}

using RequestFunctions = ServiceTest;

TEST_F(RequestFunctions, DiscardingFunctionsIgnoreAnyDataButNotFailures) {
    // The data is arbitrary JSON that matches no record, yet both discarding calls succeed.
    service.on("*", "/api/x", Answer::envelope(0, "ok", R"({"anything":[1,"two"]})"));
    EXPECT_TRUE(run(api::post_discard("/api/x", "t", api::LoginRequest{})));
    EXPECT_TRUE(run(api::del("/api/x", "t")));
    // Registering the same route again replaces its answer, as the failures below show.
    service.on("*", "/api/x", Answer::envelope(5, "locked"));
    // A nonzero code still fails, with the text "[code] message".
    EXPECT_EQ(run(api::post_discard("/api/x", "t", api::LoginRequest{})), std::unexpected("[5] locked"s));
    EXPECT_EQ(run(api::del("/api/x", "t")), std::unexpected("[5] locked"s));
}

TEST_F(RequestFunctions, ServiceCodeIsTestedBeforeTheConversion) {
    service.on("GET", "/api/x", Answer::envelope(3, "no", R"({"not":"a list"})"));
    // The data is not a list, yet the text comes from the service code, not from a conversion
    // failure, because the code is tested first.
    EXPECT_EQ(run(api::get<std::vector<api::Plan>>("/api/x", "t")), std::unexpected("[3] no"s));
}

TEST_F(RequestFunctions, ConversionFailureNamesTheField) {
    service.on("GET", "/api/x", Answer::data(R"([{"id":"p","name":5}])"));
    EXPECT_EQ(run(api::get<std::vector<api::Plan>>("/api/x", "t")),
              std::unexpected("数据解析失败：invalid type: integer `5`, expected a string"s));
}

}  // namespace
}  // namespace orvan::testing
