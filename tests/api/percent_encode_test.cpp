// percent_encode, the path segments built from it, the audit list's query
// and the status texts of the request core.
#include "api/client/percent_encode.hpp"

#include <gtest/gtest.h>

#include "api/client/audit_query.hpp"
#include "api/client/reason_phrase.hpp"

namespace orvan::api {
namespace {

// Checks the URL-building helpers against fixed tables. percent_encode keeps only the unreserved
// bytes A–Z, a–z, 0–9 and - . _ ~ and writes every other byte as % plus two uppercase hex digits.
// UTF-8 text is therefore encoded byte by byte, and an existing escape such as %2e is encoded
// again to %252e. path_segment and audit_list_path build on that encoding, and status_with_reason
// pairs a status code with its phrase.
TEST(PercentEncode, KeepsUnreservedBytesAndEncodesEveryOtherByte) {
    const struct {
        std::string_view in;
        std::string_view out;
    } cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b/c", "a%20b%2Fc"},
        {"审计", "%E5%AE%A1%E8%AE%A1"},
        {"?#%&=+", "%3F%23%25%26%3D%2B"},
        {"..", ".."},
        {"%2e", "%252e"},
        {std::string_view("\0\x01\x7f\xff", 4), "%00%01%7F%FF"},
        {"\\:;@!*'()[]{}|^`\"<>,$", "%5C%3A%3B%40%21%2A%27%28%29%5B%5D%7B%7D%7C%5E%60%22%3C%3E%2C%24"},
    };
    for (const auto& c : cases) EXPECT_EQ(percent_encode(c.in), c.out) << c.in;
}

// Only a segment that is exactly . or .. yields nullopt. Anything else comes back percent-encoded,
// including ..., the empty string and a/.. (whose slash becomes %2F, so it stays one segment).
TEST(PathSegment, RefusesDotSegmentsOnly) {
    EXPECT_EQ(path_segment("."), std::nullopt);
    EXPECT_EQ(path_segment(".."), std::nullopt);
    EXPECT_EQ(path_segment("..."), "...");
    EXPECT_EQ(path_segment(".a"), ".a");
    EXPECT_EQ(path_segment("./"), ".%2F");
    EXPECT_EQ(path_segment(""), "");
    EXPECT_EQ(path_segment("a/.."), "a%2F..");
}

// With no options the query is limit=100&offset=0. kind is appended only when set and is
// percent-encoded, so & and = inside it cannot start a new parameter.
TEST(AuditListPath, DefaultsAndKind) {
    EXPECT_EQ(audit_list_path({}), "/api/kernel/audit?limit=100&offset=0");
    EXPECT_EQ(audit_list_path({.limit = 20, .offset = 40, .kind = "note"}),
              "/api/kernel/audit?limit=20&offset=40&kind=note");
    EXPECT_EQ(audit_list_path({.kind = "审计"}), "/api/kernel/audit?limit=100&offset=0&kind=%E5%AE%A1%E8%AE%A1");
    EXPECT_EQ(audit_list_path({.kind = "a b&c=d"}), "/api/kernel/audit?limit=100&offset=0&kind=a%20b%26c%3Dd");
    // A kind that is set but empty still adds kind= with no value, unlike the default, where kind
    // is left out.
    EXPECT_EQ(audit_list_path({.kind = ""}), "/api/kernel/audit?limit=100&offset=0&kind=");
    EXPECT_EQ(audit_list_path({.limit = 18446744073709551615u, .offset = 0}),
              "/api/kernel/audit?limit=18446744073709551615&offset=0");
}

// Registered codes, 418 included, get their phrase. Every other number, whether 306, 430, 0 or
// 600, gets the <unknown status code> text.
TEST(StatusWithReason, RegisteredPhrasesAndTheRest) {
    const struct {
        int status;
        std::string_view text;
    } cases[] = {
        {404, "404 Not Found"},
        {500, "500 Internal Server Error"},
        {418, "418 I'm a teapot"},
        {301, "301 Moved Permanently"},
        {401, "401 Unauthorized"},
        {429, "429 Too Many Requests"},
        {511, "511 Network Authentication Required"},
        {430, "430 <unknown status code>"},
        {306, "306 <unknown status code>"},
        {299, "299 <unknown status code>"},
        {600, "600 <unknown status code>"},
        {0, "0 <unknown status code>"},
    };
    for (const auto& c : cases) EXPECT_EQ(status_with_reason(c.status), c.text);
}

}  // namespace
}  // namespace orvan::api
