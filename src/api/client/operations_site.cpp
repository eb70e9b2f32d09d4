/*
 * Maps page, post, navigation and overview calls to one request each. Deletions address one page
 * or post by slug and are coroutines that run slug_path first, finishing with the unbuildable
 * error, and sending nothing, when the slug is refused. site_overview_get passes an empty token,
 * so no Authorization header goes out.
 */
#include "api/client/operations_site.hpp"

#include <optional>
#include <string_view>

#include "api/client/operations_paths.hpp"
#include "api/records/site_record_fields.hpp"

namespace orvan::api {

namespace {

// One page or post by its slug. An empty slug would leave the collection's
// own path, so it is refused like "." and "..".
std::optional<std::string> slug_path(std::string_view collection, std::string_view slug) {
    if (slug.empty()) return std::nullopt;
    return detail::object_path(collection, slug);
}

}  // namespace

ApiTask<std::vector<SitePage>> site_page_list(std::string token) {
    return get<std::vector<SitePage>>("/api/site/pages", std::move(token));
}

ApiTask<SitePage> site_page_create(std::string token, SitePage page) {
    return post<SitePage>("/api/site/pages", std::move(token), std::move(page));
}

ApiTask<void> site_page_delete(std::string token, std::string slug) {
    // Pages and posts use the same check; only the collection prefix differs.
    auto path = slug_path("/api/site/pages/", slug);
    if (!path) co_return detail::unbuildable();
    co_return co_await del(std::move(*path), std::move(token));
}

ApiTask<std::vector<SitePost>> site_post_list(std::string token) {
    return get<std::vector<SitePost>>("/api/site/posts", std::move(token));
}

ApiTask<SitePost> site_post_publish(std::string token, SitePost post) {
    // The parameter named post hides the post function here, so the call is qualified with api::.
    return api::post<SitePost>("/api/site/posts", std::move(token), std::move(post));
}

ApiTask<void> site_post_delete(std::string token, std::string slug) {
    auto path = slug_path("/api/site/posts/", slug);
    if (!path) co_return detail::unbuildable();
    co_return co_await del(std::move(*path), std::move(token));
}

ApiTask<std::vector<NavItem>> site_nav_list(std::string token) {
    return get<std::vector<NavItem>>("/api/site/nav", std::move(token));
}

ApiTask<void> site_nav_save(std::string token, std::vector<NavItem> navigation) {
    // The whole vector goes out as one body, and the result is void.
    return post_discard("/api/site/nav", std::move(token), std::move(navigation));
}

ApiTask<SiteOverview> site_overview_get() { return get<SiteOverview>("/api/site/overview", ""); }

}  // namespace orvan::api
