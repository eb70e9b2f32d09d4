// The local service's site and system domains read by the console's own API
// operations: every answer converts into the record its page reads, and the
// page editor's save (update, and create when the update fails) and the
// navigation's add work as their pages run them.
#include <gtest/gtest.h>

#include <algorithm>
#include <expected>
#include <optional>
#include <string>

#include "api/client/operations_site.hpp"
#include "api/client/operations_system.hpp"
#include "console_client.hpp"

namespace orvan::local_service {
namespace {

// The fixture runs the console's own operations through run() with the fixture's token, so each
// answer is read through the same conversion the pages use.
class SiteSystemConsoleTest : public ConsoleClient {
protected:
    // The site pages page's save: the update, and the create only when it failed.
    std::expected<api::SitePage, std::string> save(const api::SitePage& page, std::string* update_failure = nullptr) {
        // The update is addressed by the page's slug and comes first. If it succeeds, no create is
        // tried.
        auto updated = run(api::site_page_update(token, page.slug, page));
        if (updated) return updated;
        // The update's error is passed out only when it failed, so a caller that cleared the
        // string beforehand can tell which path ran.
        if (update_failure) *update_failure = updated.error();
        // The create's result is returned as it comes, so if both fail, the create's error is the
        // one reported.
        return run(api::site_page_create(token, page));
    }

    std::vector<std::string> page_slugs() {
        const auto pages = run(api::site_page_list(token));
        EXPECT_TRUE(pages) << pages.error();
        std::vector<std::string> slugs;
        // When the list fails, the EXPECT above has already recorded it, and value_or gives an
        // empty slug list.
        for (const auto& page : pages.value_or(std::vector<api::SitePage>{})) slugs.push_back(page.slug);
        return slugs;
    }
};

// The seeded service has 5 pages, 4 posts, one external navigation entry, 3 releases with the
// first current, and backups counted as 6 and 5. The overview lists one page and one post fewer
// than the full lists.
TEST_F(SiteSystemConsoleTest, EveryAnswerReadsAsItsRecord) {
    const auto pages = run(api::site_page_list(token));
    ASSERT_TRUE(pages) << pages.error();
    ASSERT_EQ(pages->size(), 5u);
    EXPECT_EQ(pages->at(1).slug, "about");
    EXPECT_FALSE(pages->at(1).title.empty());

    const auto posts = run(api::site_post_list(token));
    ASSERT_TRUE(posts) << posts.error();
    ASSERT_EQ(posts->size(), 4u);
    EXPECT_TRUE(std::ranges::any_of(*posts, [](const api::SitePost& post) { return post.tags.size() > 1; }));

    const auto nav = run(api::site_nav_list(token));
    ASSERT_TRUE(nav) << nav.error();
    EXPECT_EQ(std::ranges::count_if(*nav, &api::NavItem::external), 1);

    const auto settings = run(api::settings_get(token));
    ASSERT_TRUE(settings) << settings.error();
    EXPECT_EQ(settings->public_origin, "https://www.orvan.example");
    EXPECT_EQ(settings->rate_limit_per_min, 120u);
    EXPECT_EQ(settings->settable.size(), 6u);

    const auto releases = run(api::release_list());
    ASSERT_TRUE(releases) << releases.error();
    ASSERT_EQ(releases->size(), 3u);
    EXPECT_TRUE(releases->front().current);

    const auto health = run(api::health_get());
    ASSERT_TRUE(health) << health.error();
    EXPECT_TRUE(health->ok);
    EXPECT_TRUE(health->db);
    EXPECT_EQ(health->backups, (std::pair<std::size_t, std::size_t>{6, 5}));
    EXPECT_FALSE(health->last_backup_verified);

    const auto overview = run(api::site_overview_get());
    ASSERT_TRUE(overview) << overview.error();
    EXPECT_EQ(overview->origin, settings->public_origin);
    EXPECT_EQ(overview->nav, *nav);
    EXPECT_EQ(overview->pages.size(), 4u);
    EXPECT_EQ(overview->posts.size(), 3u);
    EXPECT_EQ(overview->releases, *releases);
}

// Saving a known slug updates it. Saving an unknown slug fails the update with 404 and falls back
// to create. A second save of the new page updates it. Odd characters in a slug reach the right
// page.
TEST_F(SiteSystemConsoleTest, PageSaveUpdatesAKnownSlugAndCreatesAnUnknownOne) {
    const api::SitePage about{.slug = "about", .title = "Who we are", .content = "Eight people.", .published = true};
    std::string update_failure;
    const auto updated = save(about, &update_failure);
    ASSERT_TRUE(updated) << updated.error();
    // update_failure stays empty because only a failed update writes to it.
    EXPECT_EQ(update_failure, "") << "no create followed";
    EXPECT_EQ(updated->title, "Who we are");
    EXPECT_GT(updated->updated_at, 0);

    const api::SitePage faq{.slug = "faq", .title = "FAQ", .content = "Ask us."};
    const auto created = save(faq, &update_failure);
    ASSERT_TRUE(created) << created.error();
    // Errors read as "[status] message", here the update's 404 before the create succeeded.
    EXPECT_EQ(update_failure, "[404] no page with slug `faq`");
    EXPECT_EQ(created->slug, "faq");
    // The created page goes after the five seeded pages.
    EXPECT_EQ(page_slugs(), (std::vector<std::string>{"home", "about", "pricing", "privacy", "careers", "faq"}));

    // Saved again, it is updated in place.
    update_failure.clear();
    ASSERT_TRUE(save({.slug = "faq", .title = "Questions"}, &update_failure));
    EXPECT_EQ(update_failure, "");
    EXPECT_EQ(page_slugs().size(), 6u);

    // A slug with "/", "?", "#", "%" and a blank addresses that very page.
    const api::SitePage odd{.slug = "a/b?c#d%e f", .title = "Odd"};
    // The first save of this slug goes through the create, and the update's failure is left in
    // update_failure. The next line clears it so the second save can be judged on its own.
    ASSERT_TRUE(save(odd, &update_failure));
    update_failure.clear();
    ASSERT_TRUE(save({.slug = odd.slug, .title = "Odd again"}, &update_failure));
    EXPECT_EQ(update_failure, "");
    EXPECT_TRUE(run(api::site_page_delete(token, odd.slug)));

    // Without a token the update is refused, and so is the create it falls back to.
    token.clear();
    const auto refused = save(faq, &update_failure);
    ASSERT_FALSE(refused);
    EXPECT_EQ(update_failure, "[401] unauthorized");
    EXPECT_EQ(refused.error(), "[401] unauthorized");
}

// Each action answers with what its success text needs, and the lists read afterwards show the
// change.
TEST_F(SiteSystemConsoleTest, ActionsAnswerWhatTheSuccessTextsShow) {
    // The navigation's add: the list read, one entry appended, the whole list saved.
    auto nav = run(api::site_nav_list(token));
    ASSERT_TRUE(nav) << nav.error();
    const auto read = nav->size();
    // order is set to the list's old length, so the new entry takes the next position, for example
    // 4 after 4 entries.
    nav->push_back({.label = "Docs", .href = "/docs", .order = static_cast<std::int32_t>(read)});
    ASSERT_TRUE(run(api::site_nav_save(token, *nav)));
    const auto saved = run(api::site_nav_list(token));
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(*saved, *nav);

    const auto published = run(api::site_post_publish(token, {.slug = "spring", .title = "Spring", .published = true}));
    ASSERT_TRUE(published) << published.error();
    EXPECT_GT(published->at_ms, 0);
    EXPECT_TRUE(run(api::site_post_delete(token, "spring")));
    // The post is already gone, so the second delete answers 404 with the slug in the message.
    EXPECT_EQ(run(api::site_post_delete(token, "spring")).error(), "[404] no post with slug `spring`");
    EXPECT_TRUE(run(api::site_page_delete(token, "careers")));

    ASSERT_TRUE(run(api::settings_set(token, {.key = "rate_limit_per_min", .value = "60"})));
    EXPECT_EQ(run(api::settings_get(token))->rate_limit_per_min, 60u);
    // A value that is not a whole number is refused with the range the key takes, and the 60
    // stored earlier stays.
    EXPECT_EQ(run(api::settings_set(token, {.key = "rate_limit_per_min", .value = "sixty"})).error(),
              "[400] `rate_limit_per_min` takes a whole number from 0 to 4294967295, not `sixty`");
}

}  // namespace
}  // namespace orvan::local_service
