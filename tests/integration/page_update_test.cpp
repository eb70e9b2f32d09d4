// The page update's own PUT request against the local service: its URL with
// two slashes, its headers, and how it judges an answer by the body alone.
#include "api/client/page_update.hpp"

#include <gtest/gtest.h>

#include "api/client/quoted_body.hpp"
#include "integration/service_fixture.hpp"
#include "platform/http/http_client.hpp"

namespace orvan::testing {
namespace {

using namespace std::string_literals;

// The page update's target starts with two slashes, and the stubs must be registered at exactly
// this target.
const std::string kTarget = "//api/site/pages/home";
// seo_title is null here, and published and updated_at are absent. The update still converts to
// new_page(), so these read as the defaults new_page() leaves.
const std::string kPageData = R"({"slug":"home","title":"Start","content":"<p>hi</p>","seo_title":null,"order":3})";

// seo_title, published and updated_at are not set here. The written body omits seo_title and
// writes published false and updated_at 0.
api::SitePage new_page() { return {.slug = "home", .title = "Start", .content = "<p>hi</p>", .order = 3}; }

using PageUpdate = ServiceTest;

TEST_F(PageUpdate, SendsPutWithItsOwnHeadersAndTheWrittenPage) {
    service.on("PUT", kTarget, Answer::data(kPageData));
    const auto saved = run(api::site_page_update("tok", "home", new_page()));
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(*saved, new_page());

    const auto seen = only_request();
    EXPECT_EQ(seen.method, "PUT");
    EXPECT_EQ(seen.target, kTarget);
    EXPECT_EQ(seen.header_values("Authorization"), std::vector<std::string>{"Bearer tok"});
    EXPECT_EQ(seen.header_values("Content-Type"), std::vector<std::string>{"application/json"});
    EXPECT_EQ(seen.header_values("Accept"), std::vector<std::string>{"*/*"});
    EXPECT_EQ(seen.header_count("Host"), 1u);
    EXPECT_EQ(seen.header_count("Content-Length"), 1u);
    EXPECT_EQ(seen.headers.size(), 5u);
    EXPECT_EQ(seen.body,
              R"({"slug":"home","title":"Start","content":"<p>hi</p>","published":false,"order":3,"updated_at":0})");
}

// The raw header block is searched so that "Bearer" followed by a single space and then the line
// end is seen exactly.
TEST_F(PageUpdate, EmptyTokenStillSendsBearer) {
    service.on("PUT", kTarget, Answer::data(kPageData));
    ASSERT_TRUE(run(api::site_page_update("", "home", new_page())));
    EXPECT_NE(only_request().head.find("\r\nAuthorization: Bearer \r\n"), std::string::npos) << only_request().head;
}

// '/', '?' and the blank are encoded so the slug stays one segment. Hyphens and digits pass
// unchanged.
TEST_F(PageUpdate, SlugIsOneEncodedSegment) {
    service.on("PUT", "//api/site/pages/a%2Fb%3Fc%20d", Answer::data(kPageData));
    service.on("PUT", "//api/site/pages/my-page-2", Answer::data(kPageData));
    EXPECT_TRUE(run(api::site_page_update("t", "a/b?c d", new_page())));
    EXPECT_TRUE(run(api::site_page_update("t", "my-page-2", new_page())));
    const auto seen = service.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].target, "//api/site/pages/a%2Fb%3Fc%20d");
    EXPECT_EQ(seen[1].target, "//api/site/pages/my-page-2");
}

// An HTTP 404 carrying a code-0 envelope with valid data still succeeds, because only the body
// decides the result.
TEST_F(PageUpdate, StatusIsNotLookedAt) {
    service.on("PUT", kTarget, Answer::envelope(0, "ok", kPageData, 404));
    EXPECT_EQ(run(api::site_page_update("t", "home", new_page())), new_page());
}

// Each case holds a name for the test suffix, the answer the stub sends, and the exact error text
// expected.
struct AnswerCase {
    const char* name;
    Answer answer;
    std::string expected;
};

// Only the name is printed, so gtest does not dump the Answer member in failure messages.
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class PageUpdateFailures : public ServiceTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(PageUpdateFailures, MessageText) {
    service.on("PUT", kTarget, GetParam().answer);
    const auto result = run(api::site_page_update("t", "home", new_page()));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), GetParam().expected);
}

// The "slug" key appears twice in `data`, and the parser refuses the object because of it.
const std::string kDuplicateSlug = R"({"code":0,"message":"ok","data":{"slug":"a","slug":"b","title":"t"}})";

// An envelope with a code gives "[code] message" even with a 500 status. A null or absent data
// gives "缺少 data". Parse failures quote the body in full-width parentheses. Invalid UTF-8 is
// quoted as U+FFFD, and a cut-off body is quoted as empty.
INSTANTIATE_TEST_SUITE_P(
    Answers, PageUpdateFailures,
    ::testing::Values(
        AnswerCase{"ServiceCodeWith500", Answer::envelope(5, "boom", std::nullopt, 500), "[5] boom"},
        AnswerCase{"DataNull", Answer::envelope(0, "ok", "null"), "缺少 data"},
        AnswerCase{"DataAbsent", Answer::envelope(0, "ok"), "缺少 data"},
        AnswerCase{"EmptyBody", Answer::text(200, ""), "解析失败：EOF while parsing a value at line 1 column 0（）"},
        AnswerCase{"NoJsonWith500", Answer::text(500, "oops"), "解析失败：expected value at line 1 column 1（oops）"},
        AnswerCase{"DuplicateSlug", Answer::text(200, kDuplicateSlug),
                   // The position is just after the second "slug" key.
                   "解析失败：duplicate field `slug` at line 1 column 50（" + kDuplicateSlug + "）"},
        AnswerCase{"InvalidUtf8", Answer::text(200, "\xff"), "解析失败：expected value at line 1 column 1（\xEF\xBF\xBD）"},
        AnswerCase{"BodyCutOff", Answer::cut_off(200, R"({"code":0,"message":"ok","data":)", 500),
                   "解析失败：EOF while parsing a value at line 1 column 0（）"}),
    [](const auto& info) { return std::string(info.param.name); });

// The head is two bytes short of the quote limit, and 中 takes three UTF-8 bytes. Cutting at the
// limit would split the character, so the quote stops after the head and appends "…".
TEST_F(PageUpdate, LongBodyIsQuotedCutAndOneOverTheLimitIsNotRead) {
    const std::string head(api::kQuotedBodyBytes - 2, 'h');
    service.on("PUT", kTarget, Answer::text(200, head + "中" + std::string(100000, 't')));
    EXPECT_EQ(run(api::site_page_update("t", "home", new_page())),
              std::unexpected("解析失败：expected value at line 1 column 1（" + head + "…）"));

    // Not read, so judged as the empty text like any other failed read.
    service.on("PUT", kTarget, Answer::text(200, std::string(orvan::http::kMaxResponseBodyBytes + 1, 'x')));
    // A body one byte over kMaxResponseBodyBytes is not read. It is therefore reported with the
    // same message as an empty body.
    EXPECT_EQ(run(api::site_page_update("t", "home", new_page())),
              std::unexpected("解析失败：EOF while parsing a value at line 1 column 0（）"s));
}

TEST_F(PageUpdate, RequestThatCannotBeSent) {
    // An empty base URL cannot form a URL, so the request fails to build. On the next line, a
    // newline in the token does the same through the header value.
    ScopedBaseUrl empty("");
    EXPECT_EQ(run(api::site_page_update("t", "home", new_page())), std::unexpected("网络错误：builder error"s));
    EXPECT_EQ(run(api::site_page_update("t\n", "home", new_page())), std::unexpected("网络错误：builder error"s));

    // The stub answers with no bytes at all, so sending fails, and the message names the full URL:
    // the base URL followed by kTarget.
    service.on("PUT", kTarget, Answer::raw_bytes(""));
    empty.set(service.base_url());
    EXPECT_EQ(run(api::site_page_update("t", "home", new_page())),
              std::unexpected("网络错误：error sending request for url (" + service.base_url() + kTarget + ")"));
}

}  // namespace
}  // namespace orvan::testing
