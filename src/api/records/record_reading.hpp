// The reading rules of every record, written once over three inputs: a parsed
// json::Value (ValueInput) or a read document (ViewInput), whose errors carry
// no position, and the response text itself (TextReader; errors end with
// their position, duplicated keys fail).
// A record's fields come from its RecordFields declaration.
//
// Internal to the API client: the .cpp files that declare records include
// this to instantiate convert_data for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "api/records/convert_data.hpp"
#include "api/json/json_document.hpp"
#include "api/json/json_reader.hpp"
#include "api/json/json_value.hpp"
#include "api/json/read_errors.hpp"
#include "api/records/record_fields.hpp"

namespace orvan::api {

// ---- reading from a parsed value ----
//
// Node is `const json::Value` to copy texts and JSON values out of the tree,
// or `json::Value` to move them out (the tree is then left spent).

template <class Node> class ValueInputOf;

// Walks a json::Array by index for the array readers. next() advances a cursor and element() wraps
// the item just passed, so element() is valid only after next() has returned Step::item; before
// that next_ - 1 would wrap below zero. Items is const exactly when Node is, so a const input can
// never move out of the array.
template <class Node> class ValueArrayScanOf {
public:
    using Items = std::conditional_t<std::is_const_v<Node>, const json::Array, json::Array>;
    // A default-constructed scan holds no array. It serves only as an out-parameter that
    // open_array or open_record fills before use.
    ValueArrayScanOf() = default;
    ValueArrayScanOf(Items* items, std::string* error) : items_(items), error_(error) {}
    [[nodiscard]] Step next() {
        if (next_ >= items_->size()) return Step::end;
        ++next_;
        return Step::item;
    }
    [[nodiscard]] ValueInputOf<Node> element() const { return ValueInputOf<Node>(&(*items_)[next_ - 1], error_); }
    [[nodiscard]] std::size_t size_hint() const { return items_->size(); }
    // Used after a fixed number of elements has been read, as for a pair or an array-form record.
    // Any element left unread fails with the whole array's size, so [1,2,3] read as a pair reports
    // length 3.
    [[nodiscard]] bool finish_fields() {
        if (next_ < items_->size()) return fail_data(errors::invalid_length(items_->size(), expected_text::fewer_elements));
        return true;
    }
    // Writes into the one string shared by every input and scan of a conversion and returns false,
    // so callers can return it directly. Reading stops at the first false, so that first message
    // is the one handed back.
    bool fail_data(std::string_view message) {
        error_->assign(message);
        return false;
    }

private:
    Items* items_ = nullptr;
    std::string* error_ = nullptr;
    std::size_t next_ = 0;
};

// Members come in ascending byte order of their keys, each key once.
template <class Node> class ValueObjectScanOf {
public:
    using Members = std::conditional_t<std::is_const_v<Node>, const json::Object, json::Object>;
    ValueObjectScanOf() = default;
    ValueObjectScanOf(Members* members, std::string* error) : members_(members), error_(error) {}
    // key is reassigned on every call and views the key stored in the tree. It does not own its
    // text.
    [[nodiscard]] Step next(std::string_view& key) {
        if (next_ >= members_->size()) return Step::end;
        key = (*members_)[next_++].key;
        return Step::item;
    }
    // For an already parsed object, begin_value and skip_member have nothing to do and always
    // succeed. They let the readers drive every input through one interface.
    [[nodiscard]] bool begin_value() const { return true; }
    // As with element(), this is valid only after next() returned Step::item. It wraps the value
    // of the member whose key was just returned.
    [[nodiscard]] ValueInputOf<Node> value() const { return ValueInputOf<Node>(&(*members_)[next_ - 1].value, error_); }
    [[nodiscard]] bool skip_member() const { return true; }
    bool fail_duplicate(std::string_view field) { return fail_data(errors::duplicate_field(field)); }
    bool fail_data(std::string_view message) {
        error_->assign(message);
        return false;
    }

private:
    Members* members_ = nullptr;
    std::string* error_ = nullptr;
    std::size_t next_ = 0;
};

// Adapts one tree node to the reader interface. Each read or open call checks the node's
// alternative and either fills out or writes an invalid-type message naming the node's actual kind
// and the expected text. When moves is true, strings and whole values are moved out, so the tree
// cannot be read a second time.
template <class Node> class ValueInputOf {
public:
    using ArrayScan = ValueArrayScanOf<Node>;
    using ObjectScan = ValueObjectScanOf<Node>;
    static constexpr bool moves = !std::is_const_v<Node>;

    ValueInputOf(Node* node, std::string* error) : node_(node), error_(error) {}

    [[nodiscard]] bool read_string(std::string& out, std::string_view expected) {
        if (auto* text = node_->template get_if<std::string>()) {
            if constexpr (moves) {
                out = std::move(*text);
            } else {
                out = *text;
            }
            return true;
        }
        return fail_invalid_type(expected);
    }
    [[nodiscard]] bool read_bool(bool& out, std::string_view expected) {
        if (const auto* flag = node_->template get_if<bool>()) {
            out = *flag;
            return true;
        }
        return fail_invalid_type(expected);
    }
    // Keeps the three numeric alternatives apart so the typed readers can range-check them. A
    // uint64 alternative becomes unsigned_integer, an int64 one negative_integer and a double
    // floating; anything else is a type error.
    [[nodiscard]] bool read_number(Number& out, std::string_view expected) {
        if (const auto* u = node_->template get_if<std::uint64_t>()) {
            out.form = Number::Form::unsigned_integer;
            out.unsigned_value = *u;
        } else if (const auto* i = node_->template get_if<std::int64_t>()) {
            out.form = Number::Form::negative_integer;
            out.signed_value = *i;
        } else if (const auto* d = node_->template get_if<double>()) {
            out.form = Number::Form::floating;
            out.float_value = *d;
        } else {
            return fail_invalid_type(expected);
        }
        return true;
    }
    // Never yields NullCheck::failed, since a parsed node can always be inspected.
    [[nodiscard]] NullCheck take_null() const { return node_->is_null() ? NullCheck::null : NullCheck::not_null; }
    [[nodiscard]] bool read_any(json::Value& out) const {
        if constexpr (moves) {
            out = std::move(*node_);
        } else {
            out = *node_;
        }
        return true;
    }
    // A record may come as an object keyed by field names or as an array of fields in declaration
    // order. The scan matching the node is filled and its form returned. Any other node fails with
    // the expected text "struct " followed by the record name.
    [[nodiscard]] Form open_record(std::string_view record_name, ObjectScan& object, ArrayScan& array) {
        if (auto* members = node_->template get_if<json::Object>()) {
            object = ObjectScan(members, error_);
            return Form::object;
        }
        if (auto* items = node_->template get_if<json::Array>()) {
            array = ArrayScan(items, error_);
            return Form::array;
        }
        fail_invalid_type(fmt::format("struct {}", record_name));
        return Form::failed;
    }
    [[nodiscard]] bool open_array(std::string_view expected, ArrayScan& array) {
        if (auto* items = node_->template get_if<json::Array>()) {
            array = ArrayScan(items, error_);
            return true;
        }
        return fail_invalid_type(expected);
    }
    [[nodiscard]] bool open_object(std::string_view expected, ObjectScan& object) {
        if (auto* members = node_->template get_if<json::Object>()) {
            object = ObjectScan(members, error_);
            return true;
        }
        return fail_invalid_type(expected);
    }
    bool fail_data(std::string_view message) {
        error_->assign(message);
        return false;
    }

private:
    // describe reports what the node actually holds, so the message pairs the found kind with the
    // expected text.
    bool fail_invalid_type(std::string_view expected) { return fail_data(errors::invalid_type(describe(*node_), expected)); }

    Node* node_;
    std::string* error_;
};

using ValueInput = ValueInputOf<const json::Value>;

// ---- reading from a read document ----
//
// Texts and JSON values are copied out of the arena; the view's document
// must outlive the reading only.

class ViewInput;

// Same cursor rule as the parsed-value array scan: element() is valid only after next() returned
// Step::item.
class ViewArrayScan {
public:
    ViewArrayScan() = default;
    ViewArrayScan(json::View items, std::string* error) : items_(items), error_(error) {}
    [[nodiscard]] Step next() {
        if (next_ >= items_.size()) return Step::end;
        ++next_;
        return Step::item;
    }
    // Defined after ViewInput, because ViewInput is still incomplete here and is returned by
    // value.
    [[nodiscard]] ViewInput element() const;
    [[nodiscard]] std::size_t size_hint() const { return items_.size(); }
    [[nodiscard]] bool finish_fields() {
        if (next_ < items_.size()) return fail_data(errors::invalid_length(items_.size(), expected_text::fewer_elements));
        return true;
    }
    bool fail_data(std::string_view message) {
        error_->assign(message);
        return false;
    }

private:
    json::View items_;
    std::string* error_ = nullptr;
    std::size_t next_ = 0;
};

// Members come in ascending byte order of their keys, each key once.
class ViewObjectScan {
public:
    ViewObjectScan() = default;
    ViewObjectScan(json::View members, std::string* error) : members_(members), error_(error) {}
    [[nodiscard]] Step next(std::string_view& key) {
        if (next_ >= members_.size()) return Step::end;
        key = members_.key(next_++);
        return Step::item;
    }
    [[nodiscard]] bool begin_value() const { return true; }
    [[nodiscard]] ViewInput value() const;
    [[nodiscard]] bool skip_member() const { return true; }
    bool fail_duplicate(std::string_view field) { return fail_data(errors::duplicate_field(field)); }
    bool fail_data(std::string_view message) {
        error_->assign(message);
        return false;
    }

private:
    json::View members_;
    std::string* error_ = nullptr;
    std::size_t next_ = 0;
};

// Reads through a json::View held by value rather than a tree node. Nothing is moved out, so
// reading leaves the document as it was and it can be read again.
class ViewInput {
public:
    using ArrayScan = ViewArrayScan;
    using ObjectScan = ViewObjectScan;

    ViewInput(json::View node, std::string* error) : node_(node), error_(error) {}

    [[nodiscard]] bool read_string(std::string& out, std::string_view expected) {
        if (node_.kind() != json::Kind::string) return fail_invalid_type(expected);
        out.assign(node_.text());
        return true;
    }
    [[nodiscard]] bool read_bool(bool& out, std::string_view expected) {
        if (node_.kind() != json::Kind::boolean) return fail_invalid_type(expected);
        out = node_.boolean();
        return true;
    }
    // Switches on the stored kind and yields the same three Number forms as the parsed-value
    // input, so the typed readers treat both inputs alike.
    [[nodiscard]] bool read_number(Number& out, std::string_view expected) {
        switch (node_.kind()) {
            case json::Kind::unsigned_integer:
                out.form = Number::Form::unsigned_integer;
                out.unsigned_value = node_.unsigned_integer();
                return true;
            case json::Kind::negative_integer:
                out.form = Number::Form::negative_integer;
                out.signed_value = node_.negative_integer();
                return true;
            case json::Kind::floating:
                out.form = Number::Form::floating;
                out.float_value = node_.floating();
                return true;
            default: return fail_invalid_type(expected);
        }
    }
    [[nodiscard]] NullCheck take_null() const { return node_.is_null() ? NullCheck::null : NullCheck::not_null; }
    [[nodiscard]] bool read_any(json::Value& out) const {
        out = json::to_value(node_);
        return true;
    }
    [[nodiscard]] Form open_record(std::string_view record_name, ObjectScan& object, ArrayScan& array) {
        if (node_.kind() == json::Kind::object) {
            object = ObjectScan(node_, error_);
            return Form::object;
        }
        if (node_.kind() == json::Kind::array) {
            array = ArrayScan(node_, error_);
            return Form::array;
        }
        fail_invalid_type(fmt::format("struct {}", record_name));
        return Form::failed;
    }
    [[nodiscard]] bool open_array(std::string_view expected, ArrayScan& array) {
        if (node_.kind() != json::Kind::array) return fail_invalid_type(expected);
        array = ArrayScan(node_, error_);
        return true;
    }
    [[nodiscard]] bool open_object(std::string_view expected, ObjectScan& object) {
        if (node_.kind() != json::Kind::object) return fail_invalid_type(expected);
        object = ObjectScan(node_, error_);
        return true;
    }
    bool fail_data(std::string_view message) {
        error_->assign(message);
        return false;
    }

private:
    bool fail_invalid_type(std::string_view expected) { return fail_data(errors::invalid_type(describe(node_), expected)); }

    json::View node_;
    std::string* error_;
};

// The element and member read here is the one at next_ - 1, the one the last successful next()
// passed over.
inline ViewInput ViewArrayScan::element() const { return ViewInput(items_.element(next_ - 1), error_); }
inline ViewInput ViewObjectScan::value() const { return ViewInput(members_.member_value(next_ - 1), error_); }

// ---- readers, one per JSON type a field is read as ----
//
// Reader<As>::read(input, out) works on either input; the output starts at
// its type's empty value.

template <class As> struct Reader;

template <> struct Reader<as::Text> {
    template <class In> static bool read(In& in, std::string& out) { return in.read_string(out, expected_text::string); }
};

template <> struct Reader<as::Boolean> {
    template <class In> static bool read(In& in, bool& out) { return in.read_bool(out, expected_text::boolean); }
};

// Shared integer reader. Name is both the expected text and the type named in errors. Range checks
// run on the 64-bit form before narrowing. For Int = int32_t, 3000000000 arrives as
// unsigned_integer, exceeds 2147483647 and fails as an invalid value. -5 read into uint32_t skips
// the signed branch and fails the same way. 2.0 fails as an invalid type, since any floating form
// is a type error for integers.
template <class Int, const std::string_view& Name> struct IntegerReader {
    template <class In> static bool read(In& in, Int& out) {
        Number number;
        if (!in.read_number(number, Name)) return false;
        switch (number.form) {
            case Number::Form::unsigned_integer:
                if (number.unsigned_value <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) {
                    out = static_cast<Int>(number.unsigned_value);
                    return true;
                }
                return in.fail_data(errors::invalid_value(describe_unsigned(number.unsigned_value), Name));
            case Number::Form::negative_integer:
                if constexpr (std::numeric_limits<Int>::is_signed) {
                    if (number.signed_value >= static_cast<std::int64_t>(std::numeric_limits<Int>::min())) {
                        out = static_cast<Int>(number.signed_value);
                        return true;
                    }
                }
                return in.fail_data(errors::invalid_value(describe_signed(number.signed_value), Name));
            case Number::Form::floating: break;
        }
        return in.fail_data(errors::invalid_type(describe_float(number.float_value), Name));
    }
};

template <> struct Reader<as::I32> : IntegerReader<std::int32_t, type_name::i32> {};
template <> struct Reader<as::I64> : IntegerReader<std::int64_t, type_name::i64> {};
template <> struct Reader<as::U32> : IntegerReader<std::uint32_t, type_name::u32> {};
template <> struct Reader<as::U64> : IntegerReader<std::uint64_t, type_name::u64> {};
template <> struct Reader<as::Size> : IntegerReader<std::size_t, type_name::size> {};

// Every numeric form is accepted, and integers are converted to double. Above 2^53 this may round:
// 9007199254740993 becomes 9007199254740992.
template <> struct Reader<as::F64> {
    template <class In> static bool read(In& in, double& out) {
        Number number;
        if (!in.read_number(number, type_name::f64)) return false;
        switch (number.form) {
            case Number::Form::unsigned_integer: out = static_cast<double>(number.unsigned_value); break;
            case Number::Form::negative_integer: out = static_cast<double>(number.signed_value); break;
            case Number::Form::floating: out = number.float_value; break;
        }
        return true;
    }
};

template <> struct Reader<as::Json> {
    template <class In> static bool read(In& in, json::Value& out) { return in.read_any(out); }
};

template <> struct Reader<as::JsonDocument> {
    template <class In> static bool read(In& in, json::Document& out) { return in.read_document(out); }
};

// A JSON null resets the optional. Any other value is read by the inner reader into a freshly
// emplaced, value-initialized T, which replaces whatever out held.
template <class Inner> struct Reader<as::Nullable<Inner>> {
    template <class In, class T> static bool read(In& in, std::optional<T>& out) {
        switch (in.take_null()) {
            case NullCheck::null: out.reset(); return true;
            case NullCheck::failed: return false;
            case NullCheck::not_null: break;
        }
        return Reader<Inner>::read(in, out.emplace());
    }
};

// Reserves the array's size, then reads each element into a value-initialized slot appended to
// out. The first element that fails stops the read, and its message stands.
template <class Element> struct Reader<as::List<Element>> {
    template <class In, class T> static bool read(In& in, std::vector<T>& out) {
        typename In::ArrayScan scan;
        if (!in.open_array(expected_text::sequence, scan)) return false;
        out.reserve(scan.size_hint());
        for (;;) {
            const Step step = scan.next();
            if (step == Step::failed) return false;
            if (step == Step::end) return true;
            auto&& element = scan.element();
            if (!Reader<Element>::read(element, out.emplace_back())) return false;
        }
    }
};

// Takes exactly two elements. [5] fails at index 1 with the pair text, and a third element fails
// in finish_fields with the array's length.
template <class First, class Second> struct Reader<as::Pair<First, Second>> {
    template <class In, class A, class B> static bool read(In& in, std::pair<A, B>& out) {
        typename In::ArrayScan scan;
        if (!in.open_array(expected_text::pair, scan)) return false;
        if (!read_element<First>(scan, 0, out.first)) return false;
        if (!read_element<Second>(scan, 1, out.second)) return false;
        return scan.finish_fields();
    }

private:
    template <class As, class Scan, class T> static bool read_element(Scan& scan, std::size_t index, T& out) {
        const Step step = scan.next();
        if (step == Step::failed) return false;
        if (step == Step::end) return scan.fail_data(errors::invalid_length(index, expected_text::pair));
        auto&& element = scan.element();
        return Reader<As>::read(element, out);
    }
};

// Each member becomes one map entry, and the key is copied into an owned string because the scan's
// key is only a view. insert_or_assign would overwrite on a repeated key, but the object scans
// here yield each key once.
template <class Mapped> struct Reader<as::Map<Mapped>> {
    template <class In, class T> static bool read(In& in, std::map<std::string, T>& out) {
        typename In::ObjectScan scan;
        if (!in.open_object(expected_text::map, scan)) return false;
        std::string_view key;
        for (;;) {
            const Step step = scan.next(key);
            if (step == Step::failed) return false;
            if (step == Step::end) return true;
            std::string owned_key(key);
            if (!scan.begin_value()) return false;
            auto&& value = scan.value();
            T mapped{};
            if (!Reader<Mapped>::read(value, mapped)) return false;
            out.insert_or_assign(std::move(owned_key), std::move(mapped));
        }
    }
};

// ---- records ----

template <class R> constexpr std::size_t field_count = std::tuple_size_v<std::remove_cvref_t<decltype(RecordFields<R>::fields)>>;

// For a record named X with three fields this gives "struct X with 3 elements". That is the
// expected text when an array-form record runs out of elements.
template <class R> std::string record_length_description() {
    return fmt::format("struct {} with {} elements", RecordFields<R>::name, field_count<R>);
}

// When default_value has type TypeDefault the member is left untouched and keeps the value it was
// created with, value-initialized by convert_data or by the container readers. Any other default
// is assigned to the member.
template <class F, class R> void apply_default(const F& field, R& out) {
    if constexpr (!std::is_same_v<std::remove_cvref_t<decltype(field.default_value)>, TypeDefault>) {
        out.*field.member = field.default_value;
    }
}

template <class R> struct RecordReader {
    static constexpr auto& fields = RecordFields<R>::fields;
    static constexpr std::size_t count = field_count<R>;
    static_assert(count <= 64, "a record has at most 64 fields");
    using Indices = std::make_index_sequence<count>;

    template <class In> static bool read(In& in, R& out) {
        typename In::ObjectScan object;
        typename In::ArrayScan array;
        switch (in.open_record(RecordFields<R>::name, object, array)) {
            case Form::object: return read_object(object, out);
            case Form::array: return read_array(array, out, Indices{});
            case Form::failed: break;
        }
        return false;
    }

private:
    enum class Match : std::uint8_t { read, failed, unknown };

    template <class Scan> static bool read_object(Scan& scan, R& out) {
        std::uint64_t seen = 0;
        std::string_view key;
        for (;;) {
            const Step step = scan.next(key);
            if (step == Step::failed) return false;
            if (step == Step::end) break;
            const Match match = read_member(scan, key, out, seen, Indices{});
            if (match == Match::failed) return false;
            // Keys naming no field are skipped rather than rejected.
            if (match == Match::unknown && !scan.skip_member()) return false;
        }
        return finish_object(scan, out, seen, Indices{});
    }

    template <class Scan, std::size_t... I>
    static Match read_member(Scan& scan, std::string_view key, R& out, std::uint64_t& seen, std::index_sequence<I...>) {
        Match match = Match::unknown;
        (void)((key == std::get<I>(fields).name ? (match = read_field<I>(scan, out, seen), true) : false) || ...);
        return match;
    }

    template <std::size_t I, class Scan> static Match read_field(Scan& scan, R& out, std::uint64_t& seen) {
        const auto& field = std::get<I>(fields);
        constexpr std::uint64_t bit = std::uint64_t{1} << I;
        if (seen & bit) {
            scan.fail_duplicate(field.name);
            return Match::failed;
        }
        seen |= bit;
        if (!scan.begin_value()) return Match::failed;
        auto&& value = scan.value();
        using As = typename std::remove_cvref_t<decltype(field)>::read_as;
        return Reader<As>::read(value, out.*field.member) ? Match::read : Match::failed;
    }

    // After the last member: the first required field not seen fails; the
    // defaulted ones not seen take their defaults.
    template <class Scan, std::size_t... I>
    static bool finish_object(Scan& scan, R& out, std::uint64_t seen, std::index_sequence<I...>) {
        // The && fold stops after the first field that sets ok false, so only the first missing
        // required field in declaration order is reported. For fields {id required, name
        // defaulted} and input {"name":"x"}, seen is 0b10 and id fails as missing.
        bool ok = true;
        (void)((finish_field<I>(scan, out, seen, ok), ok) && ...);
        return ok;
    }

    template <std::size_t I, class Scan> static void finish_field(Scan& scan, R& out, std::uint64_t seen, bool& ok) {
        const auto& field = std::get<I>(fields);
        if (seen & (std::uint64_t{1} << I)) return;
        if constexpr (std::remove_cvref_t<decltype(field)>::kind == FieldKind::required) {
            ok = scan.fail_data(errors::missing_field(field.name));
        } else {
            apply_default(field, out);
        }
    }

    template <class Scan, std::size_t... I> static bool read_array(Scan& scan, R& out, std::index_sequence<I...>) {
        bool ok = true;
        (void)((ok = read_element<I>(scan, out)) && ...);
        return ok && scan.finish_fields();
    }

    template <std::size_t I, class Scan> static bool read_element(Scan& scan, R& out) {
        const auto& field = std::get<I>(fields);
        using F = std::remove_cvref_t<decltype(field)>;
        const Step step = scan.next();
        if (step == Step::failed) return false;
        if (step == Step::end) {
            if constexpr (F::element_required) {
                return scan.fail_data(errors::invalid_length(I, record_length_description<R>()));
            } else {
                apply_default(field, out);
                return true;
            }
        }
        auto&& element = scan.element();
        return Reader<typename F::read_as>::read(element, out.*field.member);
    }
};

template <class R> struct Reader<as::Record<R>> {
    // Lets records nest as fields, list elements, map values or nullable values by going through
    // the same Reader dispatch.
    template <class In> static bool read(In& in, R& out) { return RecordReader<R>::read(in, out); }
};

// ---- convert_data ----

template <class T, class Node> std::expected<T, std::string> convert_with(Node& data) {
    // Every input and scan of this conversion points at this one string. It holds the first
    // failure's message, which becomes the unexpected value.
    std::string error;
    ValueInputOf<Node> input(&data, &error);
    // Value-initialized, so fields with a TypeDefault default that are absent keep their type's
    // empty value.
    T out{};
    if (!Reader<default_as_t<T>>::read(input, out)) return std::unexpected(std::move(error));
    return out;
}

template <DataType T> std::expected<T, std::string> convert_data(const json::Value& data) {
    // Reads through a const tree, copying texts and values, so the caller's data stays intact.
    return convert_with<T, const json::Value>(data);
}

template <DataType T> std::expected<T, std::string> convert_data(json::Value&& data) {
    // Reads through a mutable tree and moves texts and values out of data, which is left spent
    // afterwards.
    return convert_with<T, json::Value>(data);
}

// Same steps as convert_with, over a view of a read document instead of a tree.
template <DataType T> std::expected<T, std::string> convert_data(json::View data) {
    std::string error;
    ViewInput input(data, &error);
    T out{};
    if (!Reader<default_as_t<T>>::read(input, out)) return std::unexpected(std::move(error));
    return out;
}

// Emits explicit instantiation definitions of the three convert_data overloads for Type. The last
// one has no semicolon, so each use supplies its own.
#define ORVAN_CONVERT_DATA_FOR(Type)                                                       \
    template std::expected<Type, std::string> convert_data<Type>(const json::Value&);      \
    template std::expected<Type, std::string> convert_data<Type>(json::Value&&);           \
    template std::expected<Type, std::string> convert_data<Type>(json::View)

// Explicit instantiations for a record and the list of it.
#define ORVAN_CONVERT_DATA_FOR_RECORD(Record) \
    ORVAN_CONVERT_DATA_FOR(Record);           \
    ORVAN_CONVERT_DATA_FOR(std::vector<Record>)

}  // namespace orvan::api
