// The wording of every data error the readers report, and the descriptions of
// values and types those errors name.
//
//   errors::invalid_type(describe_float(1.5), type_name::i64)
//     == "invalid type: floating point `1.5`, expected i64"
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvan::api {

namespace json {
struct Value;
class View;
}  // namespace json

// Short names of the numeric types, as type and range errors name them.
namespace type_name {
inline constexpr std::string_view i32 = "i32";
inline constexpr std::string_view i64 = "i64";
inline constexpr std::string_view u32 = "u32";
inline constexpr std::string_view u64 = "u64";
inline constexpr std::string_view size = "usize";
inline constexpr std::string_view f64 = "f64";
}  // namespace type_name

// Expected descriptions of the non-numeric field types.
namespace expected_text {
inline constexpr std::string_view string = "a string";
inline constexpr std::string_view boolean = "a boolean";
inline constexpr std::string_view sequence = "a sequence";
inline constexpr std::string_view pair = "a tuple of size 2";
inline constexpr std::string_view map = "a map";
inline constexpr std::string_view fewer_elements = "fewer elements in array";
}  // namespace expected_text

namespace errors {
[[nodiscard]] std::string missing_field(std::string_view field);
[[nodiscard]] std::string duplicate_field(std::string_view field);
[[nodiscard]] std::string invalid_length(std::size_t count, std::string_view expected);
[[nodiscard]] std::string invalid_type(std::string_view value, std::string_view expected);
[[nodiscard]] std::string invalid_value(std::string_view value, std::string_view expected);
}  // namespace errors

// Value descriptions: "null", "boolean `true`", "integer `-1`",
// "floating point `1.5`", "string \"x\"", "sequence", "map". A float is
// written with the shortest digits that read back as it, positionally and
// with at least one digit after the point ("0.0", "100000000000000000000.0").
[[nodiscard]] std::string describe_bool(bool value);
[[nodiscard]] std::string describe_unsigned(std::uint64_t value);
[[nodiscard]] std::string describe_signed(std::int64_t value);
[[nodiscard]] std::string describe_float(double value);
[[nodiscard]] std::string describe_string(std::string_view value);
[[nodiscard]] std::string describe(const json::Value& value);
[[nodiscard]] std::string describe(json::View value);

}  // namespace orvan::api
