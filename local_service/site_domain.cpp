// The site domain of the local service: the public site's pages, posts and
// navigation on the state of site_state.hpp, and the overview that the site
// shows to anyone, without a token.
//
// A page is created once and then updated by the PUT of its slug, whose path
// begins with two slashes ("//api/site/pages/{}"), as the console sends it;
// an unknown slug there answers HTTP 404 with an envelope of code 404, on
// which the console creates the page instead. A post is published whole,
// new or in place of the one with its slug. The navigation is saved whole.
// The service stamps the times: a page's `updated_at` on every write, a
// post's `at_ms` when the body leaves it 0.
#include <algorithm>
#include <limits>
#include <memory>

#include "local_service/body_fields.hpp"
#include "local_service/domain.hpp"
#include "local_service/domain_kit.hpp"
#include "local_service/peer_data.hpp"
#include "local_service/site_state.hpp"

namespace orvan::local_service {

namespace {

using namespace site;

template <class Record>
Json list_json(const std::vector<Record>& records) {
    Json list = Json::array();
    for (const auto& record : records) list.push_back(to_json(record));
    return list;
}

// A record's optional text: absent and null both mean none.
std::optional<std::string> nullable_text(BodyFields& body, std::string_view key) {
    if (body.value(key).is_null()) return std::nullopt;
    return body.optional_text(key);
}

std::int64_t defaulted_integer(BodyFields& body, std::string_view key) {
    return body.has(key) ? body.integer(key) : 0;
}

std::optional<Refusal> outside_32_bits(std::string_view key, std::int64_t value) {
    if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return bad_request("invalid request body: " + backticked(key) + " must be a whole number from -2147483648 to "
                       "2147483647");
}

std::expected<Page, Refusal> page_from(std::string_view text) {
    BodyFields body(text);
    Page page{.slug = body.filled_text("slug"), .title = body.filled_text("title")};
    page.content = body.optional_text("content").value_or("");
    page.seo_title = nullable_text(body, "seo_title");
    page.seo_desc = nullable_text(body, "seo_desc");
    page.published = body.optional_boolean("published").value_or(false);
    const std::int64_t order = defaulted_integer(body, "order");
    (void)defaulted_integer(body, "updated_at");  // the service keeps its own time
    if (auto refused = body.refusal()) return std::unexpected(*refused);
    if (auto refused = outside_32_bits("order", order)) return std::unexpected(*refused);
    page.order = static_cast<std::int32_t>(order);
    page.updated_at = now_ms();
    return page;
}

std::expected<Post, Refusal> post_from(std::string_view text) {
    BodyFields body(text);
    Post post{.slug = body.filled_text("slug"), .title = body.filled_text("title")};
    post.summary = body.optional_text("summary").value_or("");
    post.content = body.optional_text("content").value_or("");
    const Json tags = body.has("tags") ? body.value("tags") : Json::array();
    post.published = body.optional_boolean("published").value_or(false);
    post.at_ms = defaulted_integer(body, "at_ms");
    if (auto refused = body.refusal()) return std::unexpected(*refused);
    if (!tags.is_array() || !std::ranges::all_of(tags, &Json::is_string)) {
        return std::unexpected(bad_request("invalid request body: `tags` must be a list of texts"));
    }
    for (const auto& tag : tags) post.tags.push_back(tag.get<std::string>());
    return post;
}

// The whole navigation: a JSON array of entries, each refused by its index.
std::expected<std::vector<NavEntry>, Refusal> navigation_from(std::string_view text) {
    const Json list = parse_body(text);
    if (!list.is_array()) {
        return std::unexpected(bad_request("invalid request body: the navigation must be a JSON array of entries"));
    }
    std::vector<NavEntry> navigation;
    for (std::size_t index = 0; index < list.size(); ++index) {
        auto refuse = [&](std::string_view cause) {
            return std::unexpected(bad_request("invalid request body: navigation entry " + std::to_string(index) +
                                               ": " + std::string(cause)));
        };
        if (!list[index].is_object()) return refuse("not a JSON object");
        BodyFields body(list[index].dump());
        NavEntry entry{.label = body.filled_text("label"), .href = body.filled_text("href")};
        const std::int64_t order = defaulted_integer(body, "order");
        entry.external = body.optional_boolean("external").value_or(false);
        auto refused = body.refusal();
        if (!refused) refused = outside_32_bits("order", order);
        if (refused) {
            constexpr std::string_view kPrefix = "invalid request body: ";
            std::string_view cause = refused->message;
            if (cause.starts_with(kPrefix)) cause.remove_prefix(kPrefix.size());
            return refuse(cause);
        }
        entry.order = static_cast<std::int32_t>(order);
        navigation.push_back(std::move(entry));
    }
    return navigation;
}

class SiteDomain final : public Domain {
public:
    SiteDomain() : state_(seeded_state(now_ms())) {}

    void add_operations(Router& router) override {
        router_ = &router;
        add(router, "site_page_list", "GET", "/api/site/pages", &SiteDomain::page_list);
        add(router, "site_page_create", "POST", "/api/site/pages", &SiteDomain::page_create);
        add(router, "site_page_update", "PUT", "//api/site/pages/{}", &SiteDomain::page_update);
        add(router, "site_page_delete", "DELETE", "/api/site/pages/{}", &SiteDomain::page_delete);
        add(router, "site_post_list", "GET", "/api/site/posts", &SiteDomain::post_list);
        add(router, "site_post_publish", "POST", "/api/site/posts", &SiteDomain::post_publish);
        add(router, "site_post_delete", "DELETE", "/api/site/posts/{}", &SiteDomain::post_delete);
        add(router, "site_nav_list", "GET", "/api/site/nav", &SiteDomain::nav_list);
        add(router, "site_nav_save", "POST", "/api/site/nav", &SiteDomain::nav_save);
        add(router, "site_overview_get", "GET", "/api/site/overview", &SiteDomain::overview, Access::open);
    }

private:
    std::vector<Page>::iterator page_of(const std::string& slug) {
        return std::ranges::find(state_.pages, slug, &Page::slug);
    }

    Reply page_list(const OperationCall&) { return list_json(state_.pages); }

    Reply page_create(const OperationCall& call) {
        auto page = page_from(call.request.body);
        if (!page) return std::unexpected(page.error());
        if (page_of(page->slug) != state_.pages.end()) {
            return std::unexpected(
                conflict("a page with slug " + backticked(page->slug) + " already exists; update it instead"));
        }
        state_.pages.push_back(std::move(*page));
        return to_json(state_.pages.back());
    }

    // The slug of the path names the page; the body replaces it whole.
    Reply page_update(const OperationCall& call) {
        const std::string& slug = call.ids.at(0);
        const auto stored = page_of(slug);
        if (stored == state_.pages.end()) {
            return std::unexpected(
                Refusal{.code = 404, .message = "no page with slug " + backticked(slug), .http_status = 404});
        }
        auto page = page_from(call.request.body);
        if (!page) return std::unexpected(page.error());
        if (page->slug != slug) {
            return std::unexpected(bad_request("the body's `slug` " + backticked(page->slug) + " is not the page's " +
                                               backticked(slug) + ": a page keeps its slug"));
        }
        *stored = std::move(*page);
        return to_json(*stored);
    }

    Reply page_delete(const OperationCall& call) {
        const std::string& slug = call.ids.at(0);
        if (std::erase_if(state_.pages, [&](const Page& page) { return page.slug == slug; }) == 0) {
            return std::unexpected(not_found("no page with slug " + backticked(slug)));
        }
        return Json{{"slug", slug}, {"deleted", true}};
    }

    // Newest first, as a blog lists them.
    Json posts_json(bool published_only) const {
        std::vector<const Post*> posts;
        for (const auto& post : state_.posts) {
            if (!published_only || post.published) posts.push_back(&post);
        }
        std::ranges::stable_sort(posts, std::greater<>(), &Post::at_ms);
        Json list = Json::array();
        for (const Post* post : posts) list.push_back(to_json(*post));
        return list;
    }

    Reply post_list(const OperationCall&) { return posts_json(/*published_only=*/false); }

    // A post published again keeps its time unless the body gives one.
    Reply post_publish(const OperationCall& call) {
        auto post = post_from(call.request.body);
        if (!post) return std::unexpected(post.error());
        const auto stored = std::ranges::find(state_.posts, post->slug, &Post::slug);
        if (post->at_ms == 0) post->at_ms = stored != state_.posts.end() ? stored->at_ms : now_ms();
        if (stored != state_.posts.end()) {
            *stored = std::move(*post);
            return to_json(*stored);
        }
        state_.posts.push_back(std::move(*post));
        return to_json(state_.posts.back());
    }

    Reply post_delete(const OperationCall& call) {
        const std::string& slug = call.ids.at(0);
        if (std::erase_if(state_.posts, [&](const Post& post) { return post.slug == slug; }) == 0) {
            return std::unexpected(not_found("no post with slug " + backticked(slug)));
        }
        return Json{{"slug", slug}, {"deleted", true}};
    }

    Reply nav_list(const OperationCall&) { return list_json(state_.nav); }

    Reply nav_save(const OperationCall& call) {
        auto navigation = navigation_from(call.request.body);
        if (!navigation) return std::unexpected(navigation.error());
        state_.nav = std::move(*navigation);
        return list_json(state_.nav);
    }

    // What anyone may see: drafts stay out. The origin is the system's public
    // origin setting, the releases the system's list.
    Reply overview(const OperationCall&) {
        const auto settings = peer_data(*router_, "/api/settings");
        auto releases = peer_data(*router_, "/api/releases");
        Json pages = Json::array();
        for (const auto& page : state_.pages) {
            if (page.published) pages.push_back(to_json(page));
        }
        const bool has_origin = settings && settings->is_object() && settings->contains("public_origin");
        return Json{{"origin", has_origin ? settings->at("public_origin") : Json("")},
                    {"nav", list_json(state_.nav)},
                    {"pages", std::move(pages)},
                    {"posts", posts_json(/*published_only=*/true)},
                    {"releases", releases && releases->is_array() ? std::move(*releases) : Json::array()}};
    }

    SiteState state_;
    const Router* router_ = nullptr;
};

}  // namespace

std::unique_ptr<Domain> make_site_domain() { return std::make_unique<SiteDomain>(); }

}  // namespace orvan::local_service
