/*
 * Writes each site record as the JSON object the site domain returns, one key per field.
 */
#include "local_service/site_state.hpp"

namespace orvan::local_service::site {

namespace {

// An unset text becomes JSON null rather than a missing key, so every page object carries both SEO
// keys.
Json text_or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(); }

}  // namespace

Json to_json(const Page& page) {
    return Json{{"slug", page.slug},
                {"title", page.title},
                {"content", page.content},
                {"seo_title", text_or_null(page.seo_title)},
                {"seo_desc", text_or_null(page.seo_desc)},
                {"published", page.published},
                {"order", page.order},
                {"updated_at", page.updated_at}};
}

Json to_json(const Post& post) {
    return Json{{"slug", post.slug},       {"title", post.title}, {"summary", post.summary},
                {"content", post.content}, {"tags", post.tags},   {"published", post.published},
                {"at_ms", post.at_ms}};
}

Json to_json(const NavEntry& entry) {
    return Json{{"label", entry.label}, {"href", entry.href}, {"order", entry.order}, {"external", entry.external}};
}

}  // namespace orvan::local_service::site
