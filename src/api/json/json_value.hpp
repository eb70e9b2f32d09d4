// The JSON value the service's answers are read into.
//
// A number keeps the form it was written in: an unsigned 64-bit integer, a
// signed (negative) 64-bit integer, or a 64-bit float for everything else.
// An object's members are unique and kept in ascending byte order of their
// keys; when a key is written twice, the last value wins.
//
//   json::Value v = json::Object{{"a", json::Value{std::uint64_t{1}}}};
//   if (auto* member = v.find("a")) { ... }
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace orvan::api::json {

struct Value;
struct Member;

using Array = std::vector<Value>;
// Sorted by key (byte order), keys unique. Build with make_object() to get that.
using Object = std::vector<Member>;

struct Value {
    using Storage = std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double,
                                 std::string, Array, Object>;
    Storage data;  // null by default (the first alternative)

    // Defined below Member: clang instantiates the variant's members here,
    // where Member is not yet complete.
    Value() = default;
    Value(std::nullptr_t);
    Value(bool b);
    Value(std::uint64_t n);
    Value(std::int64_t n);
    Value(double d);
    Value(std::string s);
    Value(const char* s);
    Value(Array a);
    Value(Object o);
    // Builds the alternative T in place from `args`.
    template <class T, class... Args>
    explicit Value(std::in_place_type_t<T> type, Args&&... args) : data(type, std::forward<Args>(args)...) {}

    bool is_null() const { return std::holds_alternative<std::nullptr_t>(data); }
    template <class T> bool is() const { return std::holds_alternative<T>(data); }
    template <class T> const T* get_if() const { return std::get_if<T>(&data); }
    template <class T> T* get_if() { return std::get_if<T>(&data); }

    // Member lookup on an object; nullptr for a missing key or a non-object.
    const Value* find(std::string_view key) const;

    friend bool operator==(const Value&, const Value&);
};

struct Member {
    std::string key;
    Value value;
    friend bool operator==(const Member&, const Member&) = default;
};

inline Value::Value(std::nullptr_t) {}
inline Value::Value(bool b) : data(b) {}
inline Value::Value(std::uint64_t n) : data(n) {}
inline Value::Value(std::int64_t n) : data(n) {}
inline Value::Value(double d) : data(d) {}
inline Value::Value(std::string s) : data(std::move(s)) {}
inline Value::Value(const char* s) : data(std::string(s)) {}
inline Value::Value(Array a) : data(std::move(a)) {}
inline Value::Value(Object o) : data(std::move(o)) {}

// Sorts members by key and keeps the last of each duplicated key.
Object make_object(std::vector<Member> members);

}  // namespace orvan::api::json
