// Writers of the site records the console sends: a page, a post, and the
// whole navigation as a list of entries. Compact JSON, members in
// declaration order; `seo_title` and `seo_desc` are left out when they hold
// no text, never written as null.
//
//   std::string out;
//   write_json(out, std::vector<NavItem>{{.label = "首页", .href = "/"}});
//   // [{"label":"首页","href":"/","order":0,"external":false}]
#pragma once

#include <string>
#include <vector>

#include "api/records/site_records.hpp"

namespace orvan::api {

void write_json(std::string& out, const SitePage& page);
void write_json(std::string& out, const SitePost& post);
void write_json(std::string& out, const NavItem& item);
// "[]" when empty.
void write_json(std::string& out, const std::vector<NavItem>& navigation);

}  // namespace orvan::api
