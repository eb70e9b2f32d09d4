// Reading the site and system records from a parsed `data` value.
#include <gtest/gtest.h>

#include "api/records/convert_data.hpp"
#include "api/records/site_records.hpp"
#include "read_test_support.hpp"

namespace orvan::api {
namespace {

using testing::convert_error;
using testing::convert_ok;
using testing::ErrorCase;

// Checks convert_data on the site and system records and on plain targets such as std::string and
// json::Value. SitePage covers optional strings that accept null, i32 limits at both ends, and a
// repeated key whose last value wins. The system records are fully defaulted and accept either
// empty form.
TEST(SitePage, Forms) {
    // The fourth and fifth elements are optional strings and take null; the last three default to
    // false, 0 and 0.
    EXPECT_EQ(convert_ok<SitePage>(R"(["s","t","c",null,null])"),
              (SitePage{"s", "t", "c", std::nullopt, std::nullopt, false, 0, 0}));
    EXPECT_EQ(convert_ok<SitePage>(R"(["s","t","c","st","sd",true,-1,9])"),
              (SitePage{"s", "t", "c", "st", "sd", true, -1, 9}));
    EXPECT_FALSE(convert_ok<SitePage>(R"({"slug":"s","title":"t"})").seo_title);
    EXPECT_FALSE(convert_ok<SitePage>(R"({"slug":"s","title":"t","seo_title":null})").seo_title);
    // With slug given twice, the later value b is kept.
    EXPECT_EQ(convert_ok<SitePage>(R"({"slug":"a","title":"t","slug":"b"})").slug, "b");
}

TEST(SitePage, Errors) {
    // order is an i32, so 2147483648 and -2147483649 each fall just outside its range. content may
    // be absent but not null.
    for (const auto& [text, error] : {
             // In array form the first five elements must be present, the two optional strings
             // included, while object form needs only slug and title.
             ErrorCase{"[]", "invalid length 0, expected struct SitePage with 8 elements"},
             ErrorCase{R"(["s"])", "invalid length 1, expected struct SitePage with 8 elements"},
             ErrorCase{R"(["s","t"])", "invalid length 3, expected struct SitePage with 8 elements"},
             ErrorCase{R"(["s","t","c"])", "invalid length 3, expected struct SitePage with 8 elements"},
             ErrorCase{R"(["s","t","c",null])", "invalid length 4, expected struct SitePage with 8 elements"},
             ErrorCase{R"(["s","t","c",null,null,false,0,0,0])", "invalid length 9, expected fewer elements in array"},
             ErrorCase{R"({"slug":"s","title":"t","seo_title":5})", "invalid type: integer `5`, expected a string"},
             ErrorCase{R"({"slug":"s"})", "missing field `title`"},
             ErrorCase{R"({"content":"c"})", "missing field `slug`"},
             ErrorCase{R"({"slug":"s","title":"t","content":null})", "invalid type: null, expected a string"},
             ErrorCase{R"({"slug":"s","title":"t","order":2147483648})", "invalid value: integer `2147483648`, expected i32"},
             ErrorCase{R"({"slug":"s","title":"t","order":-2147483649})", "invalid value: integer `-2147483649`, expected i32"},
             ErrorCase{"null", "invalid type: null, expected struct SitePage"},
         }) {
        EXPECT_EQ(convert_error<SitePage>(text), error) << text;
    }
}

TEST(SitePostAndNavItem, RequiredFields) {
    EXPECT_EQ(convert_error<SitePost>(R"({"title":"t"})"), "missing field `slug`");
    EXPECT_EQ(convert_error<SitePost>(R"({"slug":"s"})"), "missing field `title`");
    // SitePost needs slug and title in both forms; its other five fields default.
    EXPECT_EQ(convert_error<SitePost>(R"(["s"])"), "invalid length 1, expected struct SitePost with 7 elements");
    EXPECT_EQ(convert_ok<SitePost>(R"(["s","t"])"), (SitePost{"s", "t", "", "", {}, false, 0}));
    // NavItem requires label and href; order may be negative but must fit i32.
    EXPECT_EQ(convert_error<NavItem>("{}"), "missing field `label`");
    EXPECT_EQ(convert_error<NavItem>(R"({"label":"l"})"), "missing field `href`");
    EXPECT_EQ(convert_error<NavItem>("[]"), "invalid length 0, expected struct NavItem with 4 elements");
    EXPECT_EQ(convert_error<NavItem>(R"({"label":"l","href":"h","order":2147483648})"),
              "invalid value: integer `2147483648`, expected i32");
    EXPECT_EQ(convert_ok<NavItem>(R"({"label":"l","href":"h","order":-1})").order, -1);
    // A list target refuses an object, naming it map.
    EXPECT_EQ(convert_error<std::vector<NavItem>>(R"({})"), "invalid type: map, expected a sequence");
}

TEST(SystemRecords, DefaultsAndErrors) {
    // Each of these records reads an empty object or array as its default value.
    EXPECT_EQ(convert_ok<Health>("{}"), Health{});
    EXPECT_EQ(convert_ok<Health>("[]"), Health{});
    EXPECT_EQ(convert_ok<SettingsView>("[]"), SettingsView{});
    EXPECT_EQ(convert_ok<Release>("{}"), Release{});
    EXPECT_EQ(convert_ok<SiteOverview>("[]"), SiteOverview{});
    EXPECT_EQ(convert_ok<Health>(R"({"backups":[7,3],"migrations":18446744073709551615})").backups,
              (std::pair<std::size_t, std::size_t>{7, 3}));
    // backups must be a two-element array, not a string, and Health's array form holds at most six
    // elements.
    for (const auto& [text, error] : {
             ErrorCase{R"({"migrations":-1})", "invalid value: integer `-1`, expected usize"},
             ErrorCase{R"({"backups":[1]})", "invalid length 1, expected a tuple of size 2"},
             ErrorCase{R"({"backups":[1,2,3]})", "invalid length 3, expected fewer elements in array"},
             ErrorCase{R"({"backups":"1/2"})", "invalid type: string \"1/2\", expected a tuple of size 2"},
             ErrorCase{"null", "invalid type: null, expected struct Health"},
             ErrorCase{"[true,true,0,0,[0,0],false,1]", "invalid length 7, expected fewer elements in array"},
         }) {
        EXPECT_EQ(convert_error<Health>(text), error) << text;
    }
    // rate_limit_per_min is u32 and size_bytes u64, so one past the range, or a negative, is a
    // value error.
    EXPECT_EQ(convert_error<SettingsView>(R"({"rate_limit_per_min":4294967296})"),
              "invalid value: integer `4294967296`, expected u32");
    EXPECT_EQ(convert_error<Release>(R"({"size_bytes":-1})"), "invalid value: integer `-1`, expected u64");
}

TEST(SiteOverview, NestedLists) {
    // Nested lists take each element in either form: a two-element nav array, a five-element page
    // array with null optionals, an object post, and both empty forms for releases.
    const auto overview = convert_ok<SiteOverview>(
        R"({"origin":"https://o","nav":[["l","h"]],"pages":[["s","t","",null,null]],"posts":[{"slug":"p","title":"t"}],"releases":[{},[]]})");
    EXPECT_EQ(overview.nav.size(), 1u);
    EXPECT_EQ(overview.pages.size(), 1u);
    EXPECT_EQ(overview.posts.size(), 1u);
    EXPECT_EQ(overview.releases.size(), 2u);
    // An error inside a nested element comes up unchanged, here NavItem's missing href.
    EXPECT_EQ(convert_error<SiteOverview>(R"({"nav":null})"), "invalid type: null, expected a sequence");
    EXPECT_EQ(convert_error<SiteOverview>(R"({"nav":[{"label":"l"}]})"), "missing field `href`");
}

TEST(ConvertData, PlainTargets) {
    // Plain targets use the same wording. json::Value takes the data unchanged, and a list of
    // Values accepts mixed kinds but refuses an object or null.
    EXPECT_EQ(convert_ok<std::string>(R"("x")"), "x");
    EXPECT_EQ(convert_error<std::string>("1"), "invalid type: integer `1`, expected a string");
    EXPECT_EQ(convert_error<std::string>("null"), "invalid type: null, expected a string");
    EXPECT_EQ(convert_ok<json::Value>(R"({"a":[1]})"), testing::parse_data(R"({"a":[1]})"));
    EXPECT_EQ(convert_ok<std::vector<json::Value>>(R"([1,"a",null])").size(), 3u);
    EXPECT_EQ(convert_error<std::vector<json::Value>>("{}"), "invalid type: map, expected a sequence");
    EXPECT_EQ(convert_error<std::vector<json::Value>>("null"), "invalid type: null, expected a sequence");
    EXPECT_TRUE(convert_ok<std::vector<SitePage>>("[]").empty());
}

}  // namespace
}  // namespace orvan::api
