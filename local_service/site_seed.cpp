// The public site of the local service, as a small team keeps it: a few
// pages (one still a draft), posts with tags (one unpublished), and a
// navigation of site paths with one link that leaves the site.
#include "local_service/domain_kit.hpp"
#include "local_service/site_state.hpp"

namespace orvan::local_service::site {

namespace {

// Each page's `updated_at` is `now` less a whole number of hours or days, so `home` reads 3 *
// kDayMs before the seed time and `careers` 5 * kHourMs before it. Only `careers` is unpublished,
// so the site overview lists four of the five pages. The `order` values 0 to 4 follow the vector's
// order. `pricing` and `careers` leave both SEO fields unset and `about` leaves `seo_desc` unset;
// to_json writes each unset field as null.
std::vector<Page> seeded_pages(std::int64_t now) {
    return {
        {.slug = "home",
         .title = "Orvan: your assistant, on your own machine",
         .content = "Orvan keeps your notes, calendar and mail on a device you own, and asks before anything "
                    "leaves it.",
         .seo_title = "Orvan: a personal assistant that stays on your device",
         .seo_desc = "A personal assistant that keeps your data at home and asks before anything goes out.",
         .published = true,
         .order = 0,
         .updated_at = now - 3 * kDayMs},
        {.slug = "about",
         .title = "About us",
         .content = "We are a team of eight in Lyon and Tallinn, building Orvan since 2021.",
         .seo_title = "About the Orvan team",
         .seo_desc = std::nullopt,
         .published = true,
         .order = 1,
         .updated_at = now - 40 * kDayMs},
        {.slug = "pricing",
         .title = "Pricing",
         .content = "Personal: free. Family: up to five people. Team: per seat, billed monthly.",
         .published = true,
         .order = 2,
         .updated_at = now - 9 * kDayMs},
        {.slug = "privacy",
         .title = "Privacy policy",
         .content = "What stays on your device, what we see (nothing by default), and how to export or erase it.",
         .seo_title = "Privacy policy",
         .seo_desc = "How Orvan handles your data.",
         .published = true,
         .order = 3,
         .updated_at = now - 60 * kDayMs},
        {.slug = "careers",
         .title = "Careers",
         .content = "We are hiring a backend engineer. Draft: waiting for the salary band.",
         .published = false,
         .order = 4,
         .updated_at = now - 5 * kHourMs},
    };
}

// The posts are stamped 120, 30, 8 and 1 days before `now`, so posts_json, which sorts by `at_ms`
// descending, lists them in reverse of this vector. The unpublished post is the newest of all, so
// it heads the full list but is left out of the overview, where the post 8 days old comes first.
// Every `at_ms` is non-zero, so publishing one of these slugs again without `at_ms` keeps its
// seeded time.
std::vector<Post> seeded_posts(std::int64_t now) {
    return {
        {.slug = "hello-orvan",
         .title = "Hello, Orvan",
         .summary = "Why we are building an assistant that stays at home.",
         .content = "Most assistants live in someone else's data centre. Ours lives on yours.",
         .tags = {"announcement"},
         .published = true,
         .at_ms = now - 120 * kDayMs},
        {.slug = "backups-you-can-restore",
         .title = "Backups you can restore",
         .summary = "Every backup is checked by a test restore before we call it good.",
         .content = "A backup nobody has restored is a hope, not a backup. Here is how the kernel verifies them.",
         .tags = {"backups", "how-to"},
         .published = true,
         .at_ms = now - 30 * kDayMs},
        {.slug = "release-0-9",
         .title = "Orvan 0.9: a halt that explains itself",
         .summary = "Halting a scope now records why, and the gate says so in its answer.",
         .content = "0.9 brings halts with reasons, consents that expire, and a faster audit trail.",
         .tags = {"release", "kernel"},
         .published = true,
         .at_ms = now - 8 * kDayMs},
        {.slug = "roadmap-2025",
         .title = "What comes next",
         .summary = "Plugins with capabilities, and sync between your devices.",
         .content = "Draft: to be reviewed before it goes out.",
         .tags = {"roadmap"},
         .published = false,
         .at_ms = now - 1 * kDayMs},
    };
}

// Each entry's `order` equals its position, from 0 to 5. Only the last entry has an absolute URL,
// and only it has `external` set; the others are site paths beginning with "/". Nothing here
// depends on the time, so this seed takes no `now`.
std::vector<NavEntry> seeded_nav() {
    return {
        {.label = "Home", .href = "/", .order = 0, .external = false},
        {.label = "About", .href = "/about", .order = 1, .external = false},
        {.label = "Pricing", .href = "/pricing", .order = 2, .external = false},
        {.label = "Blog", .href = "/blog", .order = 3, .external = false},
        {.label = "Download", .href = "/download", .order = 4, .external = false},
        {.label = "Community", .href = "https://community.orvan.example", .order = 5, .external = true},
    };
}

}  // namespace

// Pages and posts take the same `now_ms`, so every stamped time lies at or before it. The site
// domain's constructor passes the current time, so each new domain starts from this seed.
SiteState seeded_state(std::int64_t now_ms) {
    return {.pages = seeded_pages(now_ms), .posts = seeded_posts(now_ms), .nav = seeded_nav()};
}

}  // namespace orvan::local_service::site
