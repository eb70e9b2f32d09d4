// The request core: one HTTP request to the service per call, its answer
// turned into the envelope's `data` or a message text ready to show.
//
//   auto status = co_await get<StatusView>("/api/kernel/status", token);
//   auto text   = co_await post<std::string>("/api/kernel/audit", token, AuditAppendRequest{...});
//   auto done   = co_await del("/api/providers/p1", token);
//   if (!status) show_error(status.error());   // e.g. "HTTP 404 Not Found：…"
//
// The URL is base_url() followed by the path as given. Headers: Authorization
// "Bearer <token>" only for a non-empty token, one Accept "application/json",
// and Content-Type "application/json" only with a body. The whole body is
// read (as UTF-8, malformed bytes becoming U+FFFD) before the status is
// tested, and failures are tested in this order:
//
//   "网络错误：{}"                the request cannot be built or sent
//   "读取响应失败：{}"            the body cannot be read
//   "HTTP {}：{}"                 status outside 200..299 ("404 Not Found"; the body)
//   "响应解析失败：{}（原始：{}）"  the body is no envelope (the reader's error; the body)
//   "[{}] {}"                     the envelope's code is not 0 (code; message)
//   "数据解析失败：{}"            `data` does not convert to the wanted type (get, post)
//
// A body is quoted whole up to 64 KB, longer ones cut there with "…"
// (quoted_body.hpp); a body over 32 MiB is not read and fails as
// "读取响应失败：{}".
//
// Writing a body cannot fail (the writers have no failure), so no call is
// refused before sending. Nothing is kept between calls: each one builds its
// own client and connection. Dropping the awaiting task aborts the request.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "api/records/body_buffer.hpp"
#include "api/records/convert_data.hpp"
#include "api/json/json_document.hpp"
#include "platform/async/task.hpp"

namespace orvan::api {

// What every API operation returns: a task giving the value or a message text.
template <class T>
using ApiTask = orvan::async::Task<std::expected<T, std::string>>;

enum class Method { Get, Post, Delete };

// The text of a request that cannot be built, as the HTTP client reports it.
inline constexpr std::string_view kUnbuildableRequestText = "网络错误：builder error";

// The envelope's `data` in a document of its own, null when it is absent or null.
[[nodiscard]] ApiTask<json::Document> request(Method method, std::string path, std::string token,
                                              std::optional<std::string> body);

namespace detail {

template <DataType T>
[[nodiscard]] std::expected<T, std::string> converted(const json::Document& data) {
    auto value = convert_data<T>(data.root());
    if (!value) return std::unexpected("数据解析失败：" + value.error());
    return value;
}

}  // namespace detail

template <DataType T>
[[nodiscard]] ApiTask<T> get(std::string path, std::string token) {
    auto data = co_await request(Method::Get, std::move(path), std::move(token), std::nullopt);
    if (!data) co_return std::unexpected(std::move(data.error()));
    co_return detail::converted<T>(*data);
}

template <DataType T, class Body>
[[nodiscard]] ApiTask<T> post(std::string path, std::string token, Body body) {
    auto data = co_await request(Method::Post, std::move(path), std::move(token), write_body(body));
    if (!data) co_return std::unexpected(std::move(data.error()));
    co_return detail::converted<T>(*data);
}

// A POST whose `data` is not looked at: any data, none included, is success.
template <class Body>
[[nodiscard]] ApiTask<void> post_discard(std::string path, std::string token, Body body) {
    auto data = co_await request(Method::Post, std::move(path), std::move(token), write_body(body));
    if (!data) co_return std::unexpected(std::move(data.error()));
    co_return std::expected<void, std::string>{};
}

// A DELETE; any data is success.
[[nodiscard]] ApiTask<void> del(std::string path, std::string token);

}  // namespace orvan::api
