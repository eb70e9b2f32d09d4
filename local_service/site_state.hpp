// What the local service's public site holds: its pages, posts and
// navigation, each record written as the console reads it. The site domain
// (site_domain.cpp) serves it; site_seed.cpp fills it with a small company
// site. Pages and posts are found by their slug.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "local_service/reply.hpp"

namespace orvan::local_service::site {

struct Page {
    std::string slug;
    std::string title;
    std::string content;
    std::optional<std::string> seo_title;
    std::optional<std::string> seo_desc;
    bool published = false;
    std::int32_t order = 0;
    std::int64_t updated_at = 0;
};

struct Post {
    std::string slug;
    std::string title;
    std::string summary;
    std::string content;
    std::vector<std::string> tags;
    bool published = false;
    std::int64_t at_ms = 0;
};

struct NavEntry {
    std::string label;
    std::string href;
    std::int32_t order = 0;
    bool external = false;
};

struct SiteState {
    std::vector<Page> pages;  // in the order they were created
    std::vector<Post> posts;  // likewise
    std::vector<NavEntry> nav;  // as last saved
};

// A site seeded as of `now_ms`: its times lie before it.
[[nodiscard]] SiteState seeded_state(std::int64_t now_ms);

[[nodiscard]] Json to_json(const Page& page);
[[nodiscard]] Json to_json(const Post& post);
[[nodiscard]] Json to_json(const NavEntry& entry);

}  // namespace orvan::local_service::site
