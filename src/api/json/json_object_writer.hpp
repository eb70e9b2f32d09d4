// Writes a record as one compact JSON object from a table of its members, so
// that every record names its members once and all of them share the comma
// and optional-member logic. Used by the writers of request bodies and site
// records; callers outside src/api use those writers instead.
//
//   constexpr auto kLoginFields = std::tuple{
//       field("email", &LoginRequest::email),
//       field("password", &LoginRequest::password),
//   };
//   write_object(out, request, kLoginFields);   // {"email":"…","password":"…"}
//
// Members are written in table order; an empty std::optional member is left
// out entirely, name included.
#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "api/json/json_value.hpp"
#include "api/json/json_writer.hpp"
#include "platform/text/json_string.hpp"

namespace orvan::api::json_object {

template <class Record, class Type>
struct Field {
    std::string_view name;
    Type Record::*member;
};

// The name goes into the text unescaped, so it must be a plain identifier;
// anything else stops the build.
template <class Record, class Type>
consteval Field<Record, Type> field(std::string_view name, Type Record::*member) {
    if (name.empty()) throw "a member name must not be empty";
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!plain) throw "a member name must be a plain identifier";
    }
    return {name, member};
}

inline void write_member_value(std::string& out, const std::string& text) { text::append_json_string(out, text); }
inline void write_member_value(std::string& out, bool value) { write_bool(out, value); }
inline void write_member_value(std::string& out, float value) { write_float32(out, value); }
inline void write_member_value(std::string& out, const json::Value& value) { write_json_value(out, value); }

template <std::integral Integer>
    requires(!std::same_as<Integer, bool>)
void write_member_value(std::string& out, Integer value) {
    write_integer(out, value);
}

// A list: elements in order, separated by one comma; "[]" when empty.
template <class Element, class WriteElement>
void write_array(std::string& out, const std::vector<Element>& elements, WriteElement write_element) {
    out.push_back('[');
    bool first = true;
    for (const auto& element : elements) {
        if (!first) out.push_back(',');
        first = false;
        write_element(out, element);
    }
    out.push_back(']');
}

template <class Element>
void write_member_value(std::string& out, const std::vector<Element>& elements) {
    write_array(out, elements, [](std::string& o, const Element& e) { write_member_value(o, e); });
}

template <class Type>
void write_member(std::string& out, bool& first, std::string_view name, const Type& value) {
    if (!first) out.push_back(',');
    first = false;
    out.push_back('"');
    out.append(name);
    out.append("\":");
    write_member_value(out, value);
}

template <class Type>
void write_member(std::string& out, bool& first, std::string_view name, const std::optional<Type>& value) {
    if (value) write_member(out, first, name, *value);
}

template <class Record, class... Fields>
void write_object(std::string& out, const Record& record, const std::tuple<Fields...>& fields) {
    out.push_back('{');
    bool first = true;
    std::apply([&](const Fields&... each) { (write_member(out, first, each.name, record.*(each.member)), ...); },
               fields);
    out.push_back('}');
}

}  // namespace orvan::api::json_object
