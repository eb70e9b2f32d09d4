// The service's response envelope and its readers.
//
// All read straight from the response text: members in text order, a
// duplicated `code`, `message` or `data` an error, and every error text ending
// in " at line L column C". `read_document_envelope` keeps `data` as a read
// document (one arena) for convert_data, `read_envelope` as an owned JSON
// value; `read_page_envelope` (the page update's) reads it as a SitePage.
//
//   auto wrap = read_document_envelope(body);
//   if (!wrap) return std::unexpected(fmt::format("响应解析失败：{}（原始：{}）", wrap.error(), body));
//   if (wrap->data) auto status = convert_data<StatusView>(wrap->data->root());
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "api/json/json_document.hpp"
#include "api/json/json_value.hpp"
#include "api/records/site_records.hpp"

namespace orvan::api {

template <class Data> struct WrapOf {
    std::int32_t code = 0;       // 0 means success
    std::string message;         // may be empty
    std::optional<Data> data;    // none when absent or null
    friend bool operator==(const WrapOf&, const WrapOf&) = default;
};

using Wrap = WrapOf<json::Value>;
using DocumentWrap = WrapOf<json::Document>;
using PageWrap = WrapOf<SitePage>;

[[nodiscard]] std::expected<DocumentWrap, std::string> read_document_envelope(std::string_view text);
[[nodiscard]] std::expected<Wrap, std::string> read_envelope(std::string_view text);
[[nodiscard]] std::expected<PageWrap, std::string> read_page_envelope(std::string_view text);

}  // namespace orvan::api
