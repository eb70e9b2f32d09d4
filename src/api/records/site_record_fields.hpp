// How the site and system records of site_records.hpp are read: their fields
// in declaration order with their kinds (record_fields.hpp). Read them with
// convert_data; the page update's envelope reads a SitePage from the text.
#pragma once

#include <tuple>

#include "api/records/record_fields.hpp"
#include "api/records/site_records.hpp"

namespace orvan::api {

// Entries follow SitePage's declaration order, which site_records.hpp ties to the array form: slug
// is element 0, title 1, content 2, seo_title 3, seo_desc 4, published 5, order 6 and updated_at
// 7. Moving an entry here shifts which element fills which member. Only slug and title are
// required.
template <> struct RecordFields<SitePage> {
    static constexpr std::string_view name = "SitePage";
    static constexpr auto fields = std::tuple{
        required("slug", &SitePage::slug),
        required("title", &SitePage::title),
        defaulted("content", &SitePage::content),
        optional("seo_title", &SitePage::seo_title),
        optional("seo_desc", &SitePage::seo_desc),
        defaulted("published", &SitePage::published),
        defaulted("order", &SitePage::order),
        defaulted("updated_at", &SitePage::updated_at),
    };
};

// SitePost has no optional entries. Apart from slug and title every field is defaulted, including
// the tags list at element 4.
template <> struct RecordFields<SitePost> {
    static constexpr std::string_view name = "SitePost";
    static constexpr auto fields = std::tuple{
        required("slug", &SitePost::slug),
        required("title", &SitePost::title),
        defaulted("summary", &SitePost::summary),
        defaulted("content", &SitePost::content),
        defaulted("tags", &SitePost::tags),
        defaulted("published", &SitePost::published),
        defaulted("at_ms", &SitePost::at_ms),
    };
};

// label and href are required; order and external are defaulted.
template <> struct RecordFields<NavItem> {
    static constexpr std::string_view name = "NavItem";
    static constexpr auto fields = std::tuple{
        required("label", &NavItem::label),
        required("href", &NavItem::href),
        defaulted("order", &NavItem::order),
        defaulted("external", &NavItem::external),
    };
};

// Every Release field is defaulted, so no member of this record is required.
template <> struct RecordFields<Release> {
    static constexpr std::string_view name = "Release";
    static constexpr auto fields = std::tuple{
        defaulted("version", &Release::version),
        defaulted("platform", &Release::platform),
        defaulted("url", &Release::url),
        defaulted("size_bytes", &Release::size_bytes),
        defaulted("sha256", &Release::sha256),
        defaulted("notes", &Release::notes),
        defaulted("at_ms", &Release::at_ms),
        defaulted("current", &Release::current),
    };
};

// nav, pages, posts and releases are lists of the record types whose tables are given above in
// this file.
template <> struct RecordFields<SiteOverview> {
    static constexpr std::string_view name = "SiteOverview";
    static constexpr auto fields = std::tuple{
        defaulted("origin", &SiteOverview::origin),
        defaulted("nav", &SiteOverview::nav),
        defaulted("pages", &SiteOverview::pages),
        defaulted("posts", &SiteOverview::posts),
        defaulted("releases", &SiteOverview::releases),
    };
};

// Only the std::size_t members carry an explicit kind here: as::Size for migrations, and
// as::Pair<as::Size, as::Size> for backups, the (total, restorable) pair. The other members are
// given without one.
template <> struct RecordFields<Health> {
    static constexpr std::string_view name = "Health";
    static constexpr auto fields = std::tuple{
        defaulted("ok", &Health::ok),
        defaulted("db", &Health::db),
        defaulted<as::Size>("migrations", &Health::migrations),
        defaulted("uptime_ms", &Health::uptime_ms),
        defaulted<as::Pair<as::Size, as::Size>>("backups", &Health::backups),
        defaulted("last_backup_verified", &Health::last_backup_verified),
    };
};

// backup_keep is this record's only std::size_t member and the only one given an explicit as::Size
// kind. settable is a list of strings and is defaulted like every other field.
template <> struct RecordFields<SettingsView> {
    static constexpr std::string_view name = "SettingsView";
    static constexpr auto fields = std::tuple{
        defaulted("public_origin", &SettingsView::public_origin),
        defaulted("allow_register", &SettingsView::allow_register),
        defaulted("rate_limit_per_min", &SettingsView::rate_limit_per_min),
        defaulted("token_ttl_hours", &SettingsView::token_ttl_hours),
        defaulted<as::Size>("backup_keep", &SettingsView::backup_keep),
        defaulted("backup_verify_interval_ms", &SettingsView::backup_verify_interval_ms),
        defaulted("serve_web", &SettingsView::serve_web),
        defaulted("log_json", &SettingsView::log_json),
        defaulted("settable", &SettingsView::settable),
    };
};

}  // namespace orvan::api
