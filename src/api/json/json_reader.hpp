// Reads JSON text (RFC 8259, nothing beyond) in one pass over the buffer.
//
// Every failure is a text ending in " at line L column C". Containers that are
// read nest at most 127 levels; skipped values are checked for well-formedness
// only and may nest to any depth. The readers of records and of the envelope
// drive a TextReader through the same operations as a json::Value (see
// record_reading.hpp); nothing here throws or recurses without bound.
//
//   TextReader reader(text);
//   json::Document document;
//   if (!reader.read_document(document)) return std::unexpected(reader.take_error());
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "api/json/json_document.hpp"
#include "api/json/json_value.hpp"

namespace orvan::api {

// A number as written: a non-negative integer, a negative integer, or a float.
struct Number {
    enum class Form : std::uint8_t { unsigned_integer, negative_integer, floating };
    Form form = Form::unsigned_integer;
    std::uint64_t unsigned_value = 0;
    std::int64_t signed_value = 0;
    double float_value = 0.0;
};

// Outcome of one step through an array or an object.
enum class Step : std::uint8_t { item, end, failed };
// What a record's value turned out to be.
enum class Form : std::uint8_t { object, array, failed };
enum class NullCheck : std::uint8_t { null, not_null, failed };

class TextReader;

// Walks the elements of an array that has been opened; after the last
// element (Step::end) the closing bracket has been consumed.
class TextArrayScan {
public:
    TextArrayScan() = default;
    explicit TextArrayScan(TextReader* reader) : reader_(reader) {}
    [[nodiscard]] Step next();
    [[nodiscard]] TextReader& element() { return *reader_; }
    [[nodiscard]] std::size_t size_hint() const { return 0; }
    // After a record's or a pair's last field: only the closing bracket may follow.
    [[nodiscard]] bool finish_fields();
    bool fail_data(std::string_view message);

private:
    TextReader* reader_ = nullptr;
    bool first_ = true;
    bool ended_ = false;
};

// Walks the members of an object that has been opened, in the order of the
// text; after the last member (Step::end) the closing brace has been consumed.
class TextObjectScan {
public:
    TextObjectScan() = default;
    explicit TextObjectScan(TextReader* reader) : reader_(reader) {}
    // The key stays valid until the member's value has been read.
    [[nodiscard]] Step next(std::string_view& key);
    [[nodiscard]] bool begin_value();
    [[nodiscard]] TextReader& value() { return *reader_; }
    [[nodiscard]] bool skip_member();
    bool fail_duplicate(std::string_view field);
    bool fail_data(std::string_view message);

private:
    TextReader* reader_ = nullptr;
    bool first_ = true;
};

class TextReader {
public:
    using ArrayScan = TextArrayScan;
    using ObjectScan = TextObjectScan;

    struct SortEntry {
        std::uint64_t prefix;
        std::uint32_t index;
    };
    // Stacks reused from one reading to the next on the same thread.
    struct Scratch {
        std::string key;
        std::string text;  // an escaped string, decoded before it is copied into the arena
        std::vector<json::detail::Node> nodes;  // array elements; member keys and values, in pairs
        // The first eight bytes of each member key on `nodes`, big-endian and
        // zero-padded, so that most comparisons need not read the key itself.
        std::vector<std::uint64_t> key_prefixes;
        std::vector<SortEntry> order;  // an unordered object's members, being sorted
        std::string skip_frames;
    };

    explicit TextReader(std::string_view text);
    ~TextReader();
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    [[nodiscard]] const std::string& error() const { return error_; }
    [[nodiscard]] std::string take_error() { return std::move(error_); }

    // Field values. `expected` names the wanted type in a type error.
    [[nodiscard]] bool read_string(std::string& out, std::string_view expected);
    [[nodiscard]] bool read_bool(bool& out, std::string_view expected);
    [[nodiscard]] bool read_number(Number& out, std::string_view expected);
    [[nodiscard]] NullCheck take_null();
    // A whole value into its own arena, or (read_any) as an owned copy of that.
    [[nodiscard]] bool read_document(json::Document& out);
    [[nodiscard]] bool read_any(json::Value& out);
    [[nodiscard]] bool skip_value();

    // Containers. `record_name` is the record's type name, for type errors.
    [[nodiscard]] Form open_record(std::string_view record_name, ObjectScan& object, ArrayScan& array);
    [[nodiscard]] bool open_array(std::string_view expected, ArrayScan& array);
    [[nodiscard]] bool open_object(std::string_view expected, ObjectScan& object);

    // After the whole value: only white space may follow.
    [[nodiscard]] bool expect_end();

    // A data error at the reading position. Always returns false.
    bool fail_data(std::string_view message) { return fail_here(message); }

private:
    friend class TextArrayScan;
    friend class TextObjectScan;

    int peek();  // after white space; -1 at the end
    void skip_whitespace();
    bool fail_at(const char* position, std::string_view message);
    bool fail_here(std::string_view message) { return fail_at(cur_, message); }
    bool fail_after_peeked(std::string_view message);
    bool fail_invalid_type(std::string_view expected);

    bool enter();  // at an opening bracket or brace
    void leave() { ++depth_left_; }

    bool parse_literal(const char* rest);
    bool parse_value(json::detail::Node& out);
    bool parse_array(json::detail::Node& out);
    bool parse_object(json::detail::Node& out);
    void finish_object(json::detail::Node& out, std::size_t node_base, std::size_t prefix_base);
    void make_text(json::detail::Node& out, const char* text, std::size_t size, const char* readable_end);
    bool parse_number(Number& out);
    bool finish_float(const char* start, bool negative, Number& out);
    bool parse_string(std::string& out);
    bool parse_key(std::string_view& key);
    bool parse_escape(std::string& out);
    bool parse_unicode_escape(std::string& out);
    bool decode_hex4(std::uint32_t& out);
    bool skip_string();
    bool skip_escape();
    bool skip_number();
    const char* find_string_special(const char* p) const;

    const char* begin_;
    const char* cur_;
    const char* end_;
    // Opening a container takes one; reaching zero (a 128th level) fails.
    int depth_left_ = 128;
    std::string error_;
    std::unique_ptr<Scratch> scratch_;
    std::vector<json::detail::Node>& node_stack_;
    std::vector<std::uint64_t>& prefix_stack_;
    json::Arena* arena_ = nullptr;  // the document being read
};

}  // namespace orvan::api
