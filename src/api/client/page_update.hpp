// The page update: replaces the public site's page `slug` with `page` by its
// own PUT request, which differs from the request core on purpose:
//
//   URL             base_url() + "//api/site/pages/" + the encoded slug (two slashes)
//   Authorization   always "Bearer " + token, also for an empty token
//   Accept          not set, so the client's default "*/*" goes out
//   status          not looked at: the body alone decides
//   body not read   (also one over 32 MiB) taken as the empty text
//   failures        "网络错误：{}", "解析失败：{}（{}）" (the body quoted as by the
//                   core), "[{}] {}", "缺少 data"
//
//   auto saved = co_await site_page_update(token, page.slug, page);
//   if (!saved) saved = co_await site_page_create(token, page);   // its caller's fallback
#pragma once

#include <string>

#include "api/client/request_core.hpp"
#include "api/records/site_records.hpp"

namespace orvan::api {

// A slug that is empty, "." or ".." fails with "网络错误：builder error" and
// sends nothing.
[[nodiscard]] ApiTask<SitePage> site_page_update(std::string token, std::string slug, SitePage page);

}  // namespace orvan::api
