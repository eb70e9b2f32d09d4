/*
 * Builds and sends one request per call, then judges the reply in a fixed order: transport
 * failure, status range, envelope shape, envelope code, and finally the data as a document of its
 * own. method_name maps the enum to its verb, and failure_text maps a transport failure to the
 * prefix for its stage. del reuses request and drops the data.
 */
#include "api/client/request_core.hpp"

#include <fmt/format.h>

#include "api/client/base_url.hpp"
#include "api/client/quoted_body.hpp"
#include "api/records/envelope.hpp"
#include "api/client/reason_phrase.hpp"
#include "platform/http/http_client.hpp"
#include "platform/text/utf8_lossy.hpp"

namespace orvan::api {

namespace {

std::string method_name(Method method) {
    switch (method) {
        case Method::Get: return "GET";
        case Method::Post: return "POST";
        case Method::Delete: return "DELETE";
    }
    // Reached only for a value outside the three enumerators, which then goes out as GET.
    return "GET";
}

std::string failure_text(const orvan::http::Failure& failure) {
    // Only the body-read stage has its own prefix; every other stage counts as a network error.
    const char* prefix = failure.stage == orvan::http::Failure::Stage::Body ? "读取响应失败：" : "网络错误：";
    return prefix + failure.description;
}

}  // namespace

ApiTask<json::Document> request(Method method, std::string path, std::string token, std::optional<std::string> body) {
    orvan::http::Request outgoing{.method = method_name(method), .url = base_url() + path};
    if (!token.empty()) outgoing.headers.push_back({"Authorization", "Bearer " + token});
    outgoing.headers.push_back({"Accept", "application/json"});
    if (body) {
        outgoing.headers.push_back({"Content-Type", "application/json"});
        outgoing.body = std::move(body);
    }

    auto response = co_await orvan::http::send(std::move(outgoing));
    if (!response) co_return std::unexpected(failure_text(response.error()));

    const int status = response->status;
    // The body is decoded before the status test so that an error status can still quote it.
    const std::string text = orvan::text::decode_utf8_lossy(std::move(response->body));
    if (status < 200 || status > 299) {
        // A 404 reply gives "HTTP 404 Not Found：" followed by the quoted body.
        co_return std::unexpected(fmt::format("HTTP {}：{}", status_with_reason(status), quoted_body(text)));
    }
    auto wrap = read_document_envelope(text);
    if (!wrap) co_return std::unexpected(fmt::format("响应解析失败：{}（原始：{}）", wrap.error(), quoted_body(text)));
    if (wrap->code != 0) co_return std::unexpected(fmt::format("[{}] {}", wrap->code, wrap->message));
    // Absent or null data is an empty document holding null rather than a failure, so post_discard
    // and del succeed on it.
    if (!wrap->data) co_return json::Document{};
    co_return std::move(*wrap->data);
}

ApiTask<void> del(std::string path, std::string token) {
    auto data = co_await request(Method::Delete, std::move(path), std::move(token), std::nullopt);
    if (!data) co_return std::unexpected(std::move(data.error()));
    co_return std::expected<void, std::string>{};
}

}  // namespace orvan::api
