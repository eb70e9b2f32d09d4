// The site records the console sends, written byte for byte.
#include "api/records/site_writers.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "api/records/body_buffer.hpp"

namespace orvan::api {
namespace {

// Writes the record into a fresh empty string, so the text holds only what `write_json` produced
// for that record type.
template <class Record>
std::string text_of(const Record& record) {
    std::string out;
    write_json(out, record);
    return out;
}

// `seo_title` and `seo_desc` are written only when set. `order` and `updated_at` are always
// written, as 0 by default. The search for "null" checks that missing SEO members are left out
// rather than written as null.
TEST(SitePageWriter, SeoMembersLeftOutWhenNone) {
    // What the pages editor sends: no SEO texts, order and time zero.
    const SitePage page{.slug = "about", .title = "关于", .content = "第一行\n第二行", .published = true};
    const std::string text = text_of(page);
    EXPECT_EQ(text, R"({"slug":"about","title":"关于","content":"第一行\n第二行","published":true,"order":0,"updated_at":0})");
    EXPECT_EQ(text.find("null"), std::string::npos);
}

// SEO members that are set sit between `content` and `published`. An empty `seo_title` still
// counts as set. The `only_desc` case shows that a missing `seo_title` leaves no stray comma.
TEST(SitePageWriter, SeoMembersBetweenContentAndPublished) {
    const SitePage page{.slug = "s", .title = "t", .content = "", .seo_title = "", .seo_desc = "d",
                        .published = false, .order = -3, .updated_at = std::numeric_limits<std::int64_t>::max()};
    EXPECT_EQ(text_of(page),
              R"({"slug":"s","title":"t","content":"","seo_title":"","seo_desc":"d","published":false,"order":-3,"updated_at":9223372036854775807})");

    const SitePage only_desc{.slug = "s", .title = "t", .seo_desc = "d"};
    EXPECT_EQ(text_of(only_desc),
              R"({"slug":"s","title":"t","content":"","seo_desc":"d","published":false,"order":0,"updated_at":0})");
}

// `SitePost` has no optional members: `summary` "", `tags` [] and `at_ms` 0 are always written.
// Tags are escaped strings, with UTF-8 kept raw.
TEST(SitePostWriter, EveryMemberWritten) {
    const SitePost post{.slug = "hello", .title = "你好", .content = "x/y", .published = true};
    EXPECT_EQ(text_of(post),
              R"({"slug":"hello","title":"你好","summary":"","content":"x/y","tags":[],"published":true,"at_ms":0})");

    const SitePost tagged{.slug = "s", .title = "t", .summary = "sum", .tags = {"a", "标签", "q\""}, .at_ms = -1};
    EXPECT_EQ(text_of(tagged),
              R"({"slug":"s","title":"t","summary":"sum","content":"","tags":["a","标签","q\""],"published":false,"at_ms":-1})");
}

// A vector of `NavItem` becomes a JSON array, with commas only between elements, and an empty
// vector becomes []. The int32 minimum order comes out in full as -2147483648.
TEST(NavItemWriter, SingleEntriesAndLists) {
    const NavItem home{.label = "首页", .href = "/", .order = 0, .external = false};
    const NavItem docs{.label = "Docs", .href = "https://docs.example/", .order = std::numeric_limits<std::int32_t>::min(),
                       .external = true};
    EXPECT_EQ(text_of(home), R"({"label":"首页","href":"/","order":0,"external":false})");
    EXPECT_EQ(text_of(std::vector<NavItem>{}), "[]");
    EXPECT_EQ(text_of(std::vector<NavItem>{home}), R"([{"label":"首页","href":"/","order":0,"external":false}])");
    EXPECT_EQ(text_of(std::vector<NavItem>{home, docs}),
              R"([{"label":"首页","href":"/","order":0,"external":false},)"
              R"({"label":"Docs","href":"https://docs.example/","order":-2147483648,"external":true}])");
}

// The `write_body` overloads for the site records give the same text as `write_json`, and reserve
// at least `kBodyBufferCapacity` for the result.
TEST(SiteWriters, WriteBodyServesTheSiteRecords) {
    const SitePage page{.slug = "s", .title = "t"};
    EXPECT_EQ(write_body(page), text_of(page));
    const SitePost post{.slug = "s", .title = "t"};
    EXPECT_EQ(write_body(post), text_of(post));
    const std::vector<NavItem> navigation{{.label = "a", .href = "b"}};
    const std::string text = write_body(navigation);
    EXPECT_EQ(text, R"([{"label":"a","href":"b","order":0,"external":false}])");
    EXPECT_GE(text.capacity(), kBodyBufferCapacity);
}

}  // namespace
}  // namespace orvan::api
