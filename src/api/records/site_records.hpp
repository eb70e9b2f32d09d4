// Records of the public site and of the service itself: pages, posts,
// navigation, the site overview, health, settings and client releases.
// Field order is declaration order: the order of the array form and of the
// members the writers write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvan::api {

struct SitePage {
    std::string slug;                      // required
    std::string title;                     // required
    std::string content;                   // defaulted
    std::optional<std::string> seo_title;  // optional (array element must be present)
    std::optional<std::string> seo_desc;   // optional (array element must be present)
    bool published = false;
    std::int32_t order = 0;
    std::int64_t updated_at = 0;
    friend bool operator==(const SitePage&, const SitePage&) = default;
};

struct SitePost {
    std::string slug;   // required
    std::string title;  // required
    std::string summary;
    std::string content;
    std::vector<std::string> tags;
    bool published = false;
    std::int64_t at_ms = 0;
    friend bool operator==(const SitePost&, const SitePost&) = default;
};

struct NavItem {
    std::string label;  // required
    std::string href;   // required
    std::int32_t order = 0;
    bool external = false;
    friend bool operator==(const NavItem&, const NavItem&) = default;
};

struct Release {
    std::string version;
    std::string platform;
    std::string url;
    std::uint64_t size_bytes = 0;
    std::string sha256;
    std::string notes;
    std::int64_t at_ms = 0;
    bool current = false;
    friend bool operator==(const Release&, const Release&) = default;
};

struct SiteOverview {
    std::string origin;
    std::vector<NavItem> nav;
    std::vector<SitePage> pages;
    std::vector<SitePost> posts;
    std::vector<Release> releases;
    friend bool operator==(const SiteOverview&, const SiteOverview&) = default;
};

struct Health {
    bool ok = false;
    bool db = false;
    std::size_t migrations = 0;
    std::int64_t uptime_ms = 0;
    std::pair<std::size_t, std::size_t> backups{0, 0};  // (total, restorable)
    bool last_backup_verified = false;
    friend bool operator==(const Health&, const Health&) = default;
};

struct SettingsView {
    std::string public_origin;
    bool allow_register = false;
    std::uint32_t rate_limit_per_min = 0;
    std::int64_t token_ttl_hours = 0;
    std::size_t backup_keep = 0;
    std::int64_t backup_verify_interval_ms = 0;
    bool serve_web = false;
    bool log_json = false;
    std::vector<std::string> settable;
    friend bool operator==(const SettingsView&, const SettingsView&) = default;
};

}  // namespace orvan::api
