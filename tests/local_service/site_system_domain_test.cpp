// The local service's site and system domains seen from a plain socket: the
// seeded data, what each operation changes (seen through the list or get
// operations), the page update's two-slash PUT and its 404, the refusals, the
// settings' type checks, and which operations answer without a token.
#include "local_service/server.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "local_client.hpp"

namespace orvan::local_service {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Each getter reads one route through the fixture's get, which yields the answer's data; snapshot
// groups what the site and system operations can change.
class SiteSystemDomainTest : public LocalClient {
public:
    json pages() { return get("/api/site/pages"); }
    json posts() { return get("/api/site/posts"); }
    json nav() { return get("/api/site/nav"); }
    json settings() { return get("/api/settings"); }
    json overview() { return get("/api/site/overview"); }
    json health() { return get("/api/health"); }
    // Everything the site and system hold that an operation could change.
    json snapshot() { return json{{"pages", pages()}, {"posts", posts()}, {"nav", nav()}, {"settings", settings()}}; }
};

// Collects the slug of each record in list order.
std::vector<std::string> slugs_of(const json& list) {
    std::vector<std::string> slugs;
    for (const auto& record : list) slugs.push_back(record["slug"]);
    return slugs;
}

// Counts records whose published field is exactly true.
std::size_t published_in(const json& list) {
    return static_cast<std::size_t>(std::ranges::count_if(list, [](const json& r) { return r["published"] == true; }));
}

// Wall-clock milliseconds since the epoch, the unit the service stamps into updated_at and at_ms.
std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Returns a copy of the first record with that slug, or nothing when no record has it.
std::optional<json> find_slug(const json& list, std::string_view slug) {
    const auto found = std::ranges::find_if(list, [&](const json& r) { return r["slug"] == slug; });
    if (found == list.end()) return std::nullopt;
    return *found;
}

TEST_F(SiteSystemDomainTest, SeededDataGivesEverySiteAndSystemPageSomethingToShow) {
    const auto seeded_pages = pages();
    ASSERT_EQ(seeded_pages.size(), 5u);
    EXPECT_EQ(published_in(seeded_pages), 4u) << "one draft";
    for (const auto& page : seeded_pages) {
        EXPECT_FALSE(page["title"].get<std::string>().empty());
        EXPECT_FALSE(page["content"].get<std::string>().empty());
        EXPECT_TRUE(page["seo_title"].is_null() || page["seo_title"].is_string());
        // No seeded page is stamped later than the moment of reading.
        EXPECT_LE(page["updated_at"].get<std::int64_t>(), now_ms());
    }
    EXPECT_TRUE(find_slug(seeded_pages, "about"));

    const auto seeded_posts = posts();
    ASSERT_EQ(seeded_posts.size(), 4u);
    EXPECT_EQ(published_in(seeded_posts), 3u);
    std::set<std::string> tags;
    // Each post's at_ms must not exceed the one before it, which makes the list newest first.
    for (std::size_t i = 0; i < seeded_posts.size(); ++i) {
        EXPECT_FALSE(seeded_posts[i]["summary"].get<std::string>().empty());
        for (const auto& tag : seeded_posts[i]["tags"]) tags.insert(tag.get<std::string>());
        if (i > 0) {
            EXPECT_LE(seeded_posts[i]["at_ms"], seeded_posts[i - 1]["at_ms"]) << "newest first";
        }
    }
    EXPECT_GE(tags.size(), 4u);

    const auto seeded_nav = nav();
    ASSERT_GE(seeded_nav.size(), 4u);
    EXPECT_EQ(std::ranges::count_if(seeded_nav, [](const json& e) { return e["external"] == true; }), 1);
    EXPECT_EQ(std::ranges::count_if(seeded_nav, [](const json& e) { return e["href"] == "/about"; }), 1);
    // Each seeded entry's order equals its index, 0 to n-1.
    for (std::size_t i = 0; i < seeded_nav.size(); ++i) EXPECT_EQ(seeded_nav[i]["order"], i);

    const auto seeded_settings = settings();
    EXPECT_EQ(seeded_settings["public_origin"], "https://www.orvan.example");
    EXPECT_EQ(seeded_settings["rate_limit_per_min"], 120);
    EXPECT_TRUE(seeded_settings["allow_register"].is_boolean());
    EXPECT_TRUE(seeded_settings["serve_web"].is_boolean());
    EXPECT_TRUE(seeded_settings["log_json"].is_boolean());
    EXPECT_TRUE(seeded_settings["token_ttl_hours"].is_number_integer());
    // backup_keep must come as an unsigned JSON number, matching its 0 to 18446744073709551615
    // range.
    EXPECT_TRUE(seeded_settings["backup_keep"].is_number_unsigned());
    EXPECT_TRUE(seeded_settings["backup_verify_interval_ms"].is_number_integer());
    // The comparison is between arrays, so the order of the settable names matters too.
    EXPECT_EQ(seeded_settings["settable"],
              json::parse(R"(["public_origin","allow_register","rate_limit_per_min","token_ttl_hours",
                              "backup_keep","backup_verify_interval_ms"])"));

    const auto releases = get("/api/releases");
    ASSERT_EQ(releases.size(), 3u);
    std::set<std::string> platforms;
    for (const auto& release : releases) {
        platforms.insert(release["platform"].get<std::string>());
        EXPECT_TRUE(release["url"].get<std::string>().starts_with("https://")) << release;
        EXPECT_EQ(release["sha256"].get<std::string>().size(), 64u);
        EXPECT_GT(release["size_bytes"], 0);
        EXPECT_FALSE(release["notes"].get<std::string>().empty());
    }
    // Three releases span exactly two platforms.
    EXPECT_EQ(platforms.size(), 2u);

    // The health tells the kernel's backups: six, five of them verified, the newest not.
    const auto seen = health();
    EXPECT_EQ(seen["ok"], true);
    EXPECT_EQ(seen["db"], true);
    EXPECT_GT(seen["migrations"], 0);
    EXPECT_GE(seen["uptime_ms"], 0);
    // The pair is [total, verified]: six backups, five of them verified.
    EXPECT_EQ(seen["backups"], json::parse("[6,5]"));
    EXPECT_EQ(seen["last_backup_verified"], false);

    // The overview shows what anyone may see: no drafts.
    const auto site = overview();
    // The overview's origin is the public_origin setting, and its navigation is the full list.
    EXPECT_EQ(site["origin"], seeded_settings["public_origin"]);
    EXPECT_EQ(site["nav"], seeded_nav);
    // 4 of the 5 pages and 3 of the 4 posts, the published ones, which the next two lines confirm.
    EXPECT_EQ(site["pages"].size(), 4u);
    EXPECT_EQ(site["posts"].size(), 3u);
    EXPECT_EQ(published_in(site["pages"]), 4u);
    EXPECT_EQ(published_in(site["posts"]), 3u);
    EXPECT_EQ(site["releases"], releases);
}

// Each operation on a freshly seeded service: the answer's code, then what
// changed, as a list or get operation shows it.
TEST_F(SiteSystemDomainTest, OperationsChangeWhatTheListsShow) {
    using Case = ChangeCase<SiteSystemDomainTest>;
    // Each case gives a name, the request, and a check that receives the fixture and the answer's
    // data.
    const Case cases[] = {
        {"site_page_create", "POST", "/api/site/pages",
         R"({"slug":"contact","title":"Contact","content":"Write to us.","published":true,"order":0,"updated_at":0})",
         [](SiteSystemDomainTest& t, const json& data) {
             EXPECT_EQ(data["slug"], "contact");
             // seo_title was not sent, so it comes back as null.
             EXPECT_EQ(data["seo_title"], nullptr);
             // updated_at 0 in the body is ignored, and the creation time is stamped in its place.
             EXPECT_GE(data["updated_at"], now_ms() - 60'000) << "stamped by the service";
             const auto list = t.pages();
             ASSERT_EQ(list.size(), 6u);
             // The new page is appended as the sixth entry and equals the answer's data; being
             // published, it also shows in the overview.
             EXPECT_EQ(list[5], data);
             EXPECT_EQ(t.overview()["pages"].size(), 5u);
         }},
        {"site_page_create of a draft", "POST", "/api/site/pages", R"({"slug":"jobs","title":"Jobs"})",
         [](SiteSystemDomainTest& t, const json& data) {
             // Missing fields default to empty content and unpublished.
             EXPECT_EQ(data["content"], "");
             EXPECT_EQ(data["published"], false);
             EXPECT_EQ(t.pages().size(), 6u);
             EXPECT_EQ(t.overview()["pages"].size(), 4u) << "a draft stays out of the overview";
         }},
        {"site_page_update", "PUT", "//api/site/pages/about",
         R"({"slug":"about","title":"Who we are","content":"Eight people.",)"
         R"("published":false,"order":0,"updated_at":0})",
         [](SiteSystemDomainTest& t, const json& data) {
             // The update replaces the whole page, so fields left out, like seo_title, become
             // null.
             EXPECT_EQ(data["title"], "Who we are");
             EXPECT_EQ(data["seo_title"], nullptr) << "the body replaces the page whole";
             const auto list = t.pages();
             ASSERT_EQ(list.size(), 5u);
             // The page keeps its position, index 1.
             EXPECT_EQ(list[1], data) << "in its place";
             // published false removes it from the overview, leaving 3 of the 4 published.
             EXPECT_EQ(t.overview()["pages"].size(), 3u);
         }},
        {"site_page_delete", "DELETE", "/api/site/pages/careers", "",
         [](SiteSystemDomainTest& t, const json& data) {
             // The delete answers with the removed page; the other slugs keep their order.
             EXPECT_EQ(data["slug"], "careers");
             EXPECT_EQ(slugs_of(t.pages()), (std::vector<std::string>{"home", "about", "pricing", "privacy"}));
             EXPECT_EQ(t.call("DELETE", "/api/site/pages/careers").envelope["code"], 404);
         }},
        {"site_post_publish of a new post", "POST", "/api/site/posts",
         R"({"slug":"spring","title":"Spring news","summary":"","content":"…","tags":[],"published":true,"at_ms":0})",
         [](SiteSystemDomainTest& t, const json& data) {
             // at_ms 0 is replaced by the publish time, which puts the post first in the
             // newest-first list.
             EXPECT_GE(data["at_ms"], now_ms() - 60'000);
             const auto list = t.posts();
             ASSERT_EQ(list.size(), 5u);
             EXPECT_EQ(list[0], data) << "newest first";
             EXPECT_EQ(t.overview()["posts"].size(), 4u);
         }},
        {"site_post_publish in place of one", "POST", "/api/site/posts",
         R"({"slug":"release-0-9","title":"Orvan 0.9","summary":"","content":"New text",)"
         R"("tags":[],"published":true,"at_ms":0})",
         [](SiteSystemDomainTest& t, const json& data) {
             // Publishing an existing slug replaces that post, so the count stays 4. With at_ms 0
             // the old time is kept, more than a day before now. The empty tags replace the old
             // ones.
             const auto list = t.posts();
             ASSERT_EQ(list.size(), 4u);
             const auto post = find_slug(list, "release-0-9");
             ASSERT_TRUE(post);
             EXPECT_EQ(*post, data);
             EXPECT_EQ((*post)["title"], "Orvan 0.9");
             EXPECT_EQ((*post)["tags"], json::array());
             EXPECT_LT((*post)["at_ms"], now_ms() - 86'400'000) << "keeps its time";
         }},
        {"site_post_publish with its own time", "POST", "/api/site/posts",
         R"({"slug":"old-news","title":"Old news","tags":["archive"],"at_ms":1000})",
         [](SiteSystemDomainTest& t, const json& data) {
             // An explicit at_ms is kept. 1000 ms is older than every seeded post, so this one
             // comes last.
             EXPECT_EQ(data["at_ms"], 1000);
             EXPECT_EQ(t.posts().back(), data);
         }},
        {"site_post_delete", "DELETE", "/api/site/posts/hello-orvan", "",
         [](SiteSystemDomainTest& t, const json&) {
             // Deleting removes only that slug, leaving 3.
             const auto slugs = slugs_of(t.posts());
             EXPECT_EQ(slugs.size(), 3u);
             EXPECT_EQ(std::ranges::count(slugs, "hello-orvan"), 0);
         }},
        {"site_nav_save", "POST", "/api/site/nav",
         R"([{"label":"Home","href":"/","order":0,"external":false},)"
         R"({"label":"Status","href":"https://status.example.org","order":1,"external":true},)"
         R"({"label":"Docs","href":"/docs"}])",
         [](SiteSystemDomainTest& t, const json&) {
             // The list is stored as sent, with no renumbering. Docs gets the default order 0, the
             // same as Home, and external false.
             const auto expected = json::parse(R"([{"label":"Home","href":"/","order":0,"external":false},
                 {"label":"Status","href":"https://status.example.org","order":1,"external":true},
                 {"label":"Docs","href":"/docs","order":0,"external":false}])");
             EXPECT_EQ(t.nav(), expected);
             EXPECT_EQ(t.overview()["nav"], expected);
         }},
        {"site_nav_save of nothing", "POST", "/api/site/nav", "[]",
         [](SiteSystemDomainTest& t, const json&) { EXPECT_EQ(t.nav(), json::array()); }},
        {"settings_set of a number", "POST", "/api/settings", R"({"key":"rate_limit_per_min","value":"60"})",
         [](SiteSystemDomainTest& t, const json& data) {
             // The string "60" is stored and answered as the number 60.
             EXPECT_EQ(data, json::parse(R"({"key":"rate_limit_per_min","value":60})"));
             EXPECT_EQ(t.settings()["rate_limit_per_min"], 60);
         }},
        {"settings_set of the public origin", "POST", "/api/settings",
         R"({"key":"public_origin","value":"https://site.example.net"})",
         [](SiteSystemDomainTest& t, const json&) {
             EXPECT_EQ(t.settings()["public_origin"], "https://site.example.net");
             // The overview's origin follows the setting at once.
             EXPECT_EQ(t.overview()["origin"], "https://site.example.net");
         }},
    };
    run_change_cases(cases);
}

// The console's page update: PUT to a path with two slashes before "api",
// "Bearer " always sent, no Accept of its own; the slug one encoded segment.
TEST_F(SiteSystemDomainTest, PageUpdateIsThePutWithTwoSlashes) {
    const std::string page =
        R"({"slug":"pricing","title":"Prices","content":"Free.","published":true,"order":0,"updated_at":0})";
    std::string request = "PUT //api/site/pages/pricing HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
                          "\r\nContent-Type: application/json\r\nAccept: */*\r\nContent-Length: " +
                          std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
    Socket client(service.port());
    client.send(request);
    const std::string response = client.read_to_close();
    ASSERT_TRUE(response.starts_with("HTTP/1.1 200 ")) << response;
    const auto updated = json::parse(body_of(response));
    EXPECT_EQ(updated["code"], 0);
    // The answer's data equals what the page list now holds for pricing.
    EXPECT_EQ(updated["data"], find_slug(pages(), "pricing"));
    EXPECT_EQ(updated["data"]["title"], "Prices");

    // One slash is the delete's path: not the update.
    EXPECT_EQ(call("PUT", "/api/site/pages/pricing", page).status, 405);

    // An unknown slug: HTTP 404 with an envelope the console reads, then falls back to create on.
    const auto unknown = call("PUT", "//api/site/pages/faq", R"({"slug":"faq","title":"FAQ","order":0})");
    // An unknown slug gets HTTP 404, unlike the refusals that travel with status 200, and the
    // envelope's code is 404 too.
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.envelope, json::parse(R"({"code":404,"message":"no page with slug `faq`"})"));
    // The update creates nothing, so the seeded 5 pages remain.
    EXPECT_EQ(pages().size(), 5u) << "the update creates nothing";
    // Nothing after the final slash is read as the empty slug and answers 404 like any unknown
    // slug.
    const auto empty = call("PUT", "//api/site/pages/", R"({"slug":"","title":"t"})");
    EXPECT_EQ(empty.status, 404);
    EXPECT_EQ(empty.envelope["message"], "no page with slug ``");

    // A slug with "/", "?" and a blank is one encoded segment, in the update and the delete alike.
    ASSERT_EQ(call("POST", "/api/site/pages", R"({"slug":"a/b?c d","title":"Odd"})").envelope["code"], 0);
    // The encoded segment is decoded as one slug, so %2F becomes a slash inside the slug instead
    // of separating path segments.
    const auto odd = call("PUT", "//api/site/pages/a%2Fb%3Fc%20d", R"({"slug":"a/b?c d","title":"Odd, renamed"})");
    EXPECT_EQ(odd.status, 200);
    EXPECT_EQ(odd.envelope["data"]["title"], "Odd, renamed");
    EXPECT_EQ(find_slug(pages(), "a/b?c d").value_or(json())["title"], "Odd, renamed");
    // The delete takes the same encoded segment.
    EXPECT_EQ(call("DELETE", "/api/site/pages/a%2Fb%3Fc%20d").envelope["code"], 0);
    EXPECT_FALSE(find_slug(pages(), "a/b?c d"));
}

// Each refusal carries the envelope's code and message. None of them changes anything, which the
// snapshot taken before and after shows.
TEST_F(SiteSystemDomainTest, RefusesWhatARealServiceWould) {
    using Case = RefusalCase;
    // The order limits are the 32-bit signed range: 2147483648 is one past the top and -2147483649
    // one below the bottom.
    const Case cases[] = {
        {"POST", "/api/site/pages", R"({"slug":"about","title":"Again"})", 409,
         "a page with slug `about` already exists; update it instead"},
        {"POST", "/api/site/pages", R"({"slug":"","title":"t"})", 400, "`slug` must not be empty"},
        {"POST", "/api/site/pages", R"({"slug":"s","title":""})", 400, "`title` must not be empty"},
        {"POST", "/api/site/pages", R"({"slug":"s"})", 400, "invalid request body: missing field `title`"},
        {"POST", "/api/site/pages", R"({"slug":"s","title":"t","seo_title":5})", 400,
         "invalid request body: `seo_title` must be a string"},
        {"POST", "/api/site/pages", R"({"slug":"s","title":"t","published":"yes"})", 400,
         "invalid request body: `published` must be true or false"},
        {"POST", "/api/site/pages", R"({"slug":"s","title":"t","order":null})", 400,
         "invalid request body: `order` must be a whole number"},
        {"POST", "/api/site/pages", R"({"slug":"s","title":"t","order":2147483648})", 400,
         "invalid request body: `order` must be a whole number from -2147483648 to 2147483647"},
        {"POST", "/api/site/pages", R"(["s","t"])", 400, "invalid request body"},
        {"PUT", "//api/site/pages/about", R"({"slug":"about-us","title":"t"})", 400,
         "the body's `slug` `about-us` is not the page's `about`: a page keeps its slug"},
        {"PUT", "//api/site/pages/about", "not json", 400, "invalid request body"},
        {"DELETE", "/api/site/pages/nope", "", 404, "no page with slug `nope`"},
        {"POST", "/api/site/posts", R"({"slug":"s","title":""})", 400, "`title` must not be empty"},
        {"POST", "/api/site/posts", R"({"slug":"s","title":"t","tags":[1]})", 400,
         "invalid request body: `tags` must be a list of texts"},
        {"POST", "/api/site/posts", R"({"slug":"s","title":"t","tags":null})", 400,
         "invalid request body: `tags` must be a list of texts"},
        {"POST", "/api/site/posts", R"({"slug":"s","title":"t","at_ms":"now"})", 400,
         "invalid request body: `at_ms` must be a whole number"},
        {"DELETE", "/api/site/posts/nope", "", 404, "no post with slug `nope`"},
        {"POST", "/api/site/nav", R"({"label":"A","href":"/a"})", 400,
         "invalid request body: the navigation must be a JSON array of entries"},
        {"POST", "/api/site/nav", "", 400, "invalid request body: the navigation must be a JSON array of entries"},
        {"POST", "/api/site/nav", R"([{"label":"A"}])", 400,
         "invalid request body: navigation entry 0: missing field `href`"},
        {"POST", "/api/site/nav", R"([{"label":"A","href":"/a"},5])", 400,
         "invalid request body: navigation entry 1: not a JSON object"},
        {"POST", "/api/site/nav", R"([{"label":"A","href":"/a"},{"label":"","href":"/b"}])", 400,
         "invalid request body: navigation entry 1: `label` must not be empty"},
        {"POST", "/api/site/nav", R"([{"label":"A","href":"/a","order":-2147483649}])", 400,
         "invalid request body: navigation entry 0: `order` must be a whole number from -2147483648 to 2147483647"},
        {"POST", "/api/site/nav", R"([{"label":"A","href":"/a","external":1}])", 400,
         "invalid request body: navigation entry 0: `external` must be true or false"},
        {"POST", "/api/settings", R"({"key":"","value":"1"})", 400, "`key` must not be empty"},
        {"POST", "/api/settings", R"({"key":"rate_limit_per_min"})", 400,
         "invalid request body: missing field `value`"},
        {"POST", "/api/settings", R"({"key":"rate_limit_per_min","value":120})", 400,
         "invalid request body: `value` must be a string"},
        {"POST", "/api/settings", R"({"key":"colour","value":"blue"})", 400,
         "no setting is named `colour`; settable: public_origin, allow_register, rate_limit_per_min, "
         "token_ttl_hours, backup_keep, backup_verify_interval_ms"},
        {"POST", "/api/settings", R"({"key":"log_json","value":"true"})", 400,
         "`log_json` is not settable: it is fixed when the service starts; settable: public_origin, "
         "allow_register, rate_limit_per_min, token_ttl_hours, backup_keep, backup_verify_interval_ms"},
        {"POST", "/api/settings", R"({"key":"rate_limit_per_min","value":"abc"})", 400,
         "`rate_limit_per_min` takes a whole number from 0 to 4294967295, not `abc`"},
    };
    const json seeded = snapshot();
    // All the cases run against the same service with no restart, so any change from one case
    // would show in the final snapshot.
    for (const Case& c : cases) expect_refused(c);
    EXPECT_EQ(snapshot(), seeded);
}

// The console sends every value as a JSON string; the key's type decides what it may hold.
TEST_F(SiteSystemDomainTest, SettingsReadTheValueAsTheKeysType) {
    // A case pairs a key with the text sent as its value; stored holds the value expected back,
    // and is empty when the text must be refused.
    struct Case {
        const char* key;
        const char* text;
        std::optional<json> stored;  // none: refused
    };
    // The cases probe each type's edges. 4294967295 is accepted and one more is refused. A sign,
    // spaces, fractions and exponents are refused, as is text that is not a number. The 64-bit
    // signed and unsigned limits are tested the same way, and booleans must be lowercase "true" or
    // "false". public_origin takes any text, even empty.
    const Case cases[] = {
        {"rate_limit_per_min", "120", 120},
        {"rate_limit_per_min", "0", 0},
        {"rate_limit_per_min", "4294967295", 4294967295u},
        {"rate_limit_per_min", "4294967296", std::nullopt},
        {"rate_limit_per_min", "-1", std::nullopt},
        {"rate_limit_per_min", "+5", std::nullopt},
        {"rate_limit_per_min", " 5", std::nullopt},
        {"rate_limit_per_min", "5 ", std::nullopt},
        {"rate_limit_per_min", "1.5", std::nullopt},
        {"rate_limit_per_min", "1e3", std::nullopt},
        {"rate_limit_per_min", "", std::nullopt},
        {"token_ttl_hours", "-24", -24},
        {"token_ttl_hours", "9223372036854775807", 9223372036854775807},
        {"token_ttl_hours", "9223372036854775808", std::nullopt},
        {"backup_keep", "18446744073709551615", 18446744073709551615u},
        {"backup_keep", "-1", std::nullopt},
        {"backup_verify_interval_ms", "3600000", 3600000},
        {"allow_register", "true", true},
        {"allow_register", "false", false},
        {"allow_register", "True", std::nullopt},
        {"allow_register", "1", std::nullopt},
        {"allow_register", "", std::nullopt},
        {"public_origin", "https://example.net", "https://example.net"},
        {"public_origin", "", ""},
    };
    // The refusal message names the range each key takes. Only keys with refused cases need an
    // entry, since at() throws for any other.
    const std::map<std::string, std::string, std::less<>> takes = {
        {"rate_limit_per_min", "a whole number from 0 to 4294967295"},
        {"token_ttl_hours", "a whole number from -9223372036854775808 to 9223372036854775807"},
        {"backup_keep", "a whole number from 0 to 18446744073709551615"},
        {"allow_register", "true or false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = \"" + c.text + "\"");
        const json before = settings();
        // Building the body with json and dump() escapes the text, so a value sent as "" or " 5"
        // arrives exactly as written.
        const auto response = call("POST", "/api/settings", json{{"key", c.key}, {"value", c.text}}.dump());
        if (c.stored) {
            EXPECT_EQ(response.envelope["code"], 0) << response.envelope;
            json expected = before;
            // Only the sent key changes; every other setting must match its earlier value.
            expected[c.key] = *c.stored;
            EXPECT_EQ(settings(), expected);
        } else {
            EXPECT_EQ(response.envelope["code"], 400);
            EXPECT_EQ(response.envelope["message"],
                      "`" + std::string(c.key) + "` takes " + takes.at(c.key) + ", not `" + c.text + "`");
            // A refused value leaves every setting as it was.
            EXPECT_EQ(settings(), before);
        }
    }
}

// uptime_ms grows with real time. The backup counts follow the kernel: a new backup is unverified,
// and verifying it raises the verified count and marks the newest verified.
TEST_F(SiteSystemDomainTest, HealthFollowsTheServiceAndTheKernelsBackups) {
    const auto first = health()["uptime_ms"].get<std::int64_t>();
    std::this_thread::sleep_for(30ms);
    // After a 30 ms sleep, uptime must have grown by at least 30.
    EXPECT_GE(health()["uptime_ms"].get<std::int64_t>(), first + 30);

    const auto made = call("POST", "/api/kernel/backups", "{}").envelope["data"];
    // The new backup makes 7, still with 5 verified, and being the newest, it makes
    // last_backup_verified false.
    EXPECT_EQ(health()["backups"], json::parse("[7,5]"));
    EXPECT_EQ(health()["last_backup_verified"], false);
    // The id comes from the backup just made, so the one verified is the newest.
    ASSERT_EQ(call("POST", "/api/kernel/backups/verify", json{{"id", made["id"]}}.dump()).envelope["code"], 0);
    EXPECT_EQ(health()["backups"], json::parse("[7,6]"));
    EXPECT_EQ(health()["last_backup_verified"], true);

    // A new service starts its time again.
    std::this_thread::sleep_for(100ms);
    const auto before = health()["uptime_ms"].get<std::int64_t>();
    // restart brings up a new service. Its uptime counts from its own start, so it is below the
    // reading taken at least 100 ms into the old one.
    restart();
    EXPECT_LT(health()["uptime_ms"].get<std::int64_t>(), before);
}

// One operation with a body its route accepts, and whether it answers without a token.
struct NamedOperation {
    const char* name;
    const char* method;
    const char* target;
    const char* body;
    bool open;  // answered without a token
};

// Each of the 14 site and system operations appears once, and the name is the one the failure
// switch knows it by.
const NamedOperation kOperations[] = {
    {"site_page_list", "GET", "/api/site/pages", "", false},
    {"site_page_create", "POST", "/api/site/pages", R"({"slug":"new","title":"New"})", false},
    {"site_page_update", "PUT", "//api/site/pages/about", R"({"slug":"about","title":"About"})", false},
    {"site_page_delete", "DELETE", "/api/site/pages/careers", "", false},
    {"site_post_list", "GET", "/api/site/posts", "", false},
    {"site_post_publish", "POST", "/api/site/posts", R"({"slug":"new","title":"New"})", false},
    {"site_post_delete", "DELETE", "/api/site/posts/hello-orvan", "", false},
    {"site_nav_list", "GET", "/api/site/nav", "", false},
    {"site_nav_save", "POST", "/api/site/nav", "[]", false},
    {"site_overview_get", "GET", "/api/site/overview", "", true},
    {"settings_get", "GET", "/api/settings", "", false},
    {"settings_set", "POST", "/api/settings", R"({"key":"backup_keep","value":"3"})", false},
    {"release_list", "GET", "/api/releases", "", true},
    {"health_get", "GET", "/api/health", "", true},
};

TEST_F(SiteSystemDomainTest, OnlyTheOverviewReleasesAndHealthAnswerWithoutAToken) {
    // The last entry is the issued token sent without the "Bearer " prefix, which is refused like
    // the others.
    const std::optional<std::string> refused_headers[] = {std::nullopt, "Bearer ", "Bearer not-issued", token};
    for (const NamedOperation& operation : kOperations) {
        SCOPED_TRACE(operation.name);
        // Each operation starts from fresh seeded data, so the successful call at the end of one
        // pass cannot affect the next.
        restart();
        const json seeded = snapshot();
        for (const auto& header : refused_headers) {
            const auto response = send(operation.method, operation.target, operation.body, header);
            // A refusal still comes with HTTP 200; the 401 lives only in the envelope.
            EXPECT_EQ(response.status, 200);
            if (operation.open) {
                EXPECT_EQ(response.envelope["code"], 0) << header.value_or("(no header)");
            } else {
                EXPECT_EQ(response.envelope, json::parse(R"({"code":401,"message":"unauthorized"})"))
                    << header.value_or("(no header)");
            }
        }
        // A refused write changed nothing.
        EXPECT_EQ(snapshot(), seeded);
        // With the token the same request succeeds, which shows the refusals came from
        // authorisation and not from the request itself.
        EXPECT_EQ(call(operation.method, operation.target, operation.body).envelope["code"], 0);
    }
    // The open ones give the same answer whether or not a token comes along.
    EXPECT_EQ(send("GET", "/api/site/overview", "", std::nullopt).envelope, call("GET", "/api/site/overview").envelope);
    // The releases list is the same with or without a token.
    EXPECT_EQ(send("GET", "/api/releases", "", std::nullopt).envelope, call("GET", "/api/releases").envelope);
}

// Every operation name can be failed. A service code is answered in place of the operation, and
// null data turns into an ok answer with data null.
TEST_F(SiteSystemDomainTest, FailureSwitchCoversEveryOperationByName) {
    for (const NamedOperation& operation : kOperations) {
        SCOPED_TRACE(operation.name);
        restart();
        const json seeded = snapshot();
        // fail returns true for a name it knows, so a misspelt name in the table would stop the
        // test here.
        ASSERT_TRUE(local->fail(operation.name, Failure::service_code(503)));
        const auto failed = call(operation.method, operation.target, operation.body);
        const json injected = {{"code", 503}, {"message", std::string("injected failure: ") + operation.name}};
        EXPECT_EQ(failed.envelope, injected);
        local->clear_failures();
        // With a code injected the operation does not run, so the seeded state is unchanged.
        EXPECT_EQ(snapshot(), seeded) << "a code is answered without running the operation";

        ASSERT_TRUE(local->fail(operation.name, Failure::null_data()));
        const auto null = call(operation.method, operation.target, operation.body);
        EXPECT_EQ(null.envelope, json::parse(R"({"code":0,"message":"ok","data":null})"));
        // Failures stay in place until cleared, so each is cleared before the next injection and
        // the next operation.
        local->clear_failures();
    }
}

}  // namespace
}  // namespace orvan::local_service
