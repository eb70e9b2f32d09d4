/*
 * Sends one PUT that replaces a site page and turns the reply into the saved SitePage or a message
 * text. The slug is checked and encoded first. The request then gets bearer and JSON content
 * headers and the page as its body. After sending, only the body text is judged, by the page
 * envelope reader: a parse failure, a non-zero code or missing data each become their own failure
 * text.
 */
#include "api/client/page_update.hpp"

#include <fmt/format.h>

#include "api/client/base_url.hpp"
#include "api/client/quoted_body.hpp"
#include "api/records/body_buffer.hpp"
#include "api/records/envelope.hpp"
#include "api/client/operations_paths.hpp"
#include "platform/http/http_client.hpp"
#include "platform/text/utf8_lossy.hpp"

namespace orvan::api {

ApiTask<SitePage> site_page_update(std::string token, std::string slug, SitePage page) {
    // An empty slug would address the collection, not a page.
    auto segment = path_segment(slug);
    // path_segment gives none for "." and "..", and an empty slug encodes to an empty segment, so
    // both return the unbuildable failure before anything is sent.
    if (!segment || segment->empty()) co_return detail::unbuildable();

    orvan::http::Request outgoing{.method = "PUT", .url = base_url() + "//api/site/pages/" + *segment};
    outgoing.headers.push_back({"Authorization", "Bearer " + token});
    outgoing.headers.push_back({"Content-Type", "application/json"});
    outgoing.body = write_body(page);

    auto response = co_await orvan::http::send(std::move(outgoing));
    std::string text;
    if (response) {
        text = orvan::text::decode_utf8_lossy(std::move(response->body));
    } else if (response.error().stage == orvan::http::Failure::Stage::Send) {
        co_return std::unexpected("网络错误：" + response.error().description);
    }
    // A body that could not be read stays the empty text, which the envelope reader rejects.

    auto wrap = read_page_envelope(text);
    if (!wrap) co_return std::unexpected(fmt::format("解析失败：{}（{}）", wrap.error(), quoted_body(text)));
    if (wrap->code != 0) co_return std::unexpected(fmt::format("[{}] {}", wrap->code, wrap->message));
    if (!wrap->data) co_return std::unexpected(std::string("缺少 data"));
    co_return std::move(*wrap->data);
}

}  // namespace orvan::api
