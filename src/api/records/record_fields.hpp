// Declares how a record is read: its name and its fields in declaration order,
// each with its JSON key, its kind and, where the field's C++ type does not
// say it alone, the JSON type it is read as.
//
//   template <> struct RecordFields<NavItem> {
//       static constexpr std::string_view name = "NavItem";
//       static constexpr auto fields = std::tuple{
//           required("label", &NavItem::label),
//           required("href", &NavItem::href),
//           defaulted("order", &NavItem::order),
//           defaulted("external", &NavItem::external),
//       };
//   };
//
// Kinds: a required field must be present; a defaulted one takes its default
// when its key (or its trailing array element) is missing; an optional one
// (a std::optional member) takes none when its key is missing or its value is
// null, but its array element must be present unless it is also defaulted.
// The readers themselves are in record_reading.hpp.
#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "api/json/json_document.hpp"

namespace orvan::api {

namespace json {
struct Value;
}

// The JSON types a field can be read as. Most follow from the member's C++
// type; sizes (std::size_t is the same type as std::uint64_t here) must be
// named: defaulted<as::Size>(...), defaulted<as::Pair<as::Size, as::U32>>(...).
namespace as {
struct Auto {};
struct Text {};
struct Boolean {};
struct I32 {};
struct I64 {};
struct U32 {};
struct U64 {};
struct Size {};
struct F64 {};
struct Json {};
struct JsonDocument {};  // read from text only: the value in an arena of its own
template <class Element> struct List {};
template <class First, class Second> struct Pair {};
template <class Mapped> struct Map {};
template <class Inner> struct Nullable {};
template <class Fields> struct Record {};
}  // namespace as

// The JSON type a C++ type is read as when the declaration does not name one.
// Any other class type is taken to be a record.
template <class T> struct default_as { using type = as::Record<T>; };
template <class T> using default_as_t = typename default_as<T>::type;

template <> struct default_as<std::string> { using type = as::Text; };
template <> struct default_as<bool> { using type = as::Boolean; };
template <> struct default_as<std::int32_t> { using type = as::I32; };
template <> struct default_as<std::int64_t> { using type = as::I64; };
template <> struct default_as<std::uint32_t> { using type = as::U32; };
template <> struct default_as<std::uint64_t> { using type = as::U64; };
template <> struct default_as<double> { using type = as::F64; };
template <> struct default_as<json::Value> { using type = as::Json; };
template <> struct default_as<json::Document> { using type = as::JsonDocument; };
template <class T> struct default_as<std::vector<T>> { using type = as::List<default_as_t<T>>; };
template <class A, class B> struct default_as<std::pair<A, B>> {
    using type = as::Pair<default_as_t<A>, default_as_t<B>>;
};
template <class T> struct default_as<std::map<std::string, T>> { using type = as::Map<default_as_t<T>>; };
template <class T> struct default_as<std::optional<T>> { using type = as::Nullable<default_as_t<T>>; };

enum class FieldKind : std::uint8_t { required, defaulted, optional, optional_defaulted };

// Marks a defaulted field whose default is its type's empty value.
struct TypeDefault {};

template <class Record, class Member, class As, FieldKind Kind, class Default = TypeDefault>
struct Field {
    using record_type = Record;
    using member_type = Member;
    using read_as = As;
    static constexpr FieldKind kind = Kind;
    // Whether the array form needs this field's element.
    static constexpr bool element_required = Kind == FieldKind::required || Kind == FieldKind::optional;

    std::string_view name;
    Member Record::*member;
    Default default_value{};
};

template <class As, class Member>
using resolve_as_t = std::conditional_t<std::is_same_v<As, as::Auto>, default_as_t<Member>, As>;

template <class T> inline constexpr bool is_std_optional = false;
template <class T> inline constexpr bool is_std_optional<std::optional<T>> = true;

template <class As = as::Auto, class R, class M>
constexpr auto required(std::string_view name, M R::*member) {
    return Field<R, M, resolve_as_t<As, M>, FieldKind::required>{name, member};
}

template <class As = as::Auto, class R, class M>
constexpr auto defaulted(std::string_view name, M R::*member) {
    return Field<R, M, resolve_as_t<As, M>, FieldKind::defaulted>{name, member};
}

// A defaulted field with a default of its own (a literal value of its type).
template <class As = as::Auto, class R, class M>
constexpr auto defaulted(std::string_view name, M R::*member, M default_value) {
    return Field<R, M, resolve_as_t<As, M>, FieldKind::defaulted, M>{name, member, default_value};
}

template <class As = as::Auto, class R, class M>
constexpr auto optional(std::string_view name, M R::*member) {
    static_assert(is_std_optional<M>, "an optional field is a std::optional member");
    return Field<R, M, resolve_as_t<As, M>, FieldKind::optional>{name, member};
}

template <class As = as::Auto, class R, class M>
constexpr auto optional_defaulted(std::string_view name, M R::*member) {
    static_assert(is_std_optional<M>, "an optional field is a std::optional member");
    return Field<R, M, resolve_as_t<As, M>, FieldKind::optional_defaulted>{name, member};
}

// Specialised once per record: `name` (without "struct ") and `fields`.
template <class Record> struct RecordFields;

template <class T>
concept ReadableRecord = requires {
    { RecordFields<T>::name } -> std::convertible_to<std::string_view>;
    std::tuple_size<std::remove_cvref_t<decltype(RecordFields<T>::fields)>>::value;
};

}  // namespace orvan::api
