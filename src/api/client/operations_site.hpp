// The public site's endpoints (pages, posts, navigation, overview), one
// operation each. All but site_overview_get take the sign-in token first; a
// page or post is addressed by its slug, and a slug that is empty, "." or
// ".." fails with "网络错误：builder error" and sends nothing. The page update,
// which builds its own request, is in page_update.hpp.
//
//   auto pages = co_await site_page_list(token);
//   auto saved = co_await site_nav_save(token, navigation);
#pragma once

#include <string>
#include <vector>

#include "api/client/page_update.hpp"
#include "api/client/request_core.hpp"
#include "api/records/site_records.hpp"

namespace orvan::api {

// GET /api/site/pages
[[nodiscard]] ApiTask<std::vector<SitePage>> site_page_list(std::string token);
// POST /api/site/pages
[[nodiscard]] ApiTask<SitePage> site_page_create(std::string token, SitePage page);
// DELETE /api/site/pages/{slug}
[[nodiscard]] ApiTask<void> site_page_delete(std::string token, std::string slug);
// GET /api/site/posts
[[nodiscard]] ApiTask<std::vector<SitePost>> site_post_list(std::string token);
// POST /api/site/posts
[[nodiscard]] ApiTask<SitePost> site_post_publish(std::string token, SitePost post);
// DELETE /api/site/posts/{slug}
[[nodiscard]] ApiTask<void> site_post_delete(std::string token, std::string slug);
// GET /api/site/nav
[[nodiscard]] ApiTask<std::vector<NavItem>> site_nav_list(std::string token);
// POST /api/site/nav with the whole navigation as one JSON array
[[nodiscard]] ApiTask<void> site_nav_save(std::string token, std::vector<NavItem> navigation);
// GET /api/site/overview, never with a token
[[nodiscard]] ApiTask<SiteOverview> site_overview_get();

}  // namespace orvan::api
