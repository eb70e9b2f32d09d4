/*
 * Writes pages, posts and navigation entries by handing write_object a tuple of name-and-member
 * pairs per record. The entries follow declaration order, and the array writer reuses the
 * single-entry writer for each element.
 */
#include "api/records/site_writers.hpp"

#include <tuple>

#include "api/json/json_object_writer.hpp"

namespace orvan::api {
namespace {

using json_object::field;

// These tables stand apart from the reading tables in site_record_fields.hpp. A member added to a
// record needs an entry in both, under the same name, for written text to read back.
constexpr auto kSitePageFields = std::tuple{
    field("slug", &SitePage::slug),
    field("title", &SitePage::title),
    field("content", &SitePage::content),
    field("seo_title", &SitePage::seo_title),
    field("seo_desc", &SitePage::seo_desc),
    field("published", &SitePage::published),
    field("order", &SitePage::order),
    field("updated_at", &SitePage::updated_at),
};

constexpr auto kSitePostFields = std::tuple{
    field("slug", &SitePost::slug),
    field("title", &SitePost::title),
    field("summary", &SitePost::summary),
    field("content", &SitePost::content),
    field("tags", &SitePost::tags),
    field("published", &SitePost::published),
    field("at_ms", &SitePost::at_ms),
};

constexpr auto kNavItemFields = std::tuple{
    field("label", &NavItem::label),
    field("href", &NavItem::href),
    field("order", &NavItem::order),
    field("external", &NavItem::external),
};

}  // namespace

using json_object::write_object;

void write_json(std::string& out, const SitePage& page) { write_object(out, page, kSitePageFields); }
void write_json(std::string& out, const SitePost& post) { write_object(out, post, kSitePostFields); }
void write_json(std::string& out, const NavItem& item) { write_object(out, item, kNavItemFields); }

// Each element goes through the NavItem overload, so an entry in the list reads exactly as it
// would when written alone.
void write_json(std::string& out, const std::vector<NavItem>& navigation) {
    json_object::write_array(out, navigation, [](std::string& o, const NavItem& item) { write_json(o, item); });
}

}  // namespace orvan::api
