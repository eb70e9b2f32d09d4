// Converts the envelope's `data` into the value an API operation wants: a
// record, a list of a record, a text, a JSON value or a list of JSON values.
// Errors carry no position, the value having been parsed already.
//
//   auto entries = convert_data<std::vector<AuditEntry>>(wrap->data->root());
//   if (!entries) return std::unexpected("数据解析失败：" + entries.error());
#pragma once

#include <expected>
#include <string>
#include <type_traits>
#include <vector>

#include "api/records/account_records.hpp"
#include "api/records/asset_records.hpp"
#include "api/json/json_document.hpp"
#include "api/json/json_value.hpp"
#include "api/records/kernel_records.hpp"
#include "api/records/record_fields.hpp"
#include "api/records/site_record_fields.hpp"

namespace orvan::api {

template <class T> inline constexpr bool is_record_list = false;
template <class T> inline constexpr bool is_record_list<std::vector<T>> = ReadableRecord<T>;

template <class T>
concept DataType = ReadableRecord<T> || is_record_list<T> || std::is_same_v<T, std::string> ||
                   std::is_same_v<T, json::Value> || std::is_same_v<T, std::vector<json::Value>>;

// Defined for every record of the API client and the list of each.
template <DataType T> [[nodiscard]] std::expected<T, std::string> convert_data(const json::Value& data);
// The same, moving texts and JSON values out of `data` instead of copying
// them; `data` is left spent.
template <DataType T> [[nodiscard]] std::expected<T, std::string> convert_data(json::Value&& data);
// The same from a read document, copying out of its arena.
template <DataType T> [[nodiscard]] std::expected<T, std::string> convert_data(json::View data);

}  // namespace orvan::api
