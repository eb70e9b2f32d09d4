/*
 * Parses JSON text through a single cursor that moves from the start of the text to its end, along
 * two paths. The first path builds a whole value: read_document and parse_value put nodes into an
 * arena, collecting array elements and object members on shared stacks and then copying them out.
 * The second path reads typed fields: read_string, read_bool, read_number and take_null handle
 * scalars, and TextArrayScan and TextObjectScan step through containers, with skip_value passing
 * over unwanted members without recursion. Every failure writes one message with its line and
 * column into error_ and returns false, so callers stop at once. The scratch buffers come from a
 * per-thread spare in the constructor and go back to it in the destructor.
 */
#include "api/json/json_reader.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cstring>
#include <fmt/format.h>
#include <iterator>
#include <limits>
#include <system_error>
#include <utility>

#include "api/json/read_errors.hpp"
#include "platform/text/hex_digit.hpp"
#include "platform/text/utf8.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvan::api {

using json::detail::Node;
using json::detail::Tag;

namespace {

namespace syntax {
// Error texts passed to fail_at, which appends the line and column where the error was found.
constexpr std::string_view eof_list = "EOF while parsing a list";
constexpr std::string_view eof_object = "EOF while parsing an object";
constexpr std::string_view eof_string = "EOF while parsing a string";
constexpr std::string_view eof_value = "EOF while parsing a value";
constexpr std::string_view expected_colon = "expected `:`";
constexpr std::string_view expected_list_comma = "expected `,` or `]`";
constexpr std::string_view expected_object_comma = "expected `,` or `}`";
constexpr std::string_view expected_ident = "expected ident";
constexpr std::string_view expected_value = "expected value";
constexpr std::string_view invalid_escape = "invalid escape";
constexpr std::string_view invalid_number = "invalid number";
constexpr std::string_view number_out_of_range = "number out of range";
constexpr std::string_view control_character = "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view key_must_be_string = "key must be a string";
constexpr std::string_view lone_leading_surrogate = "lone leading surrogate in hex escape";
constexpr std::string_view trailing_comma = "trailing comma";
constexpr std::string_view trailing_characters = "trailing characters";
constexpr std::string_view unexpected_end_of_hex = "unexpected end of hex escape";
constexpr std::string_view recursion_limit = "recursion limit exceeded";
}  // namespace syntax

// The subtraction wraps bytes below '0' to large unsigned values, so one comparison checks both
// bounds: '/' gives 255 and 'a' gives 49, and neither is below 10.
constexpr bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// Bytes that end a plain run inside a string: the quote, the backslash and
// the control characters.
constexpr auto kStringSpecial = [] {
    // Indexed by the byte as an unsigned char. It serves the scalar scan in find_string_special,
    // including the bytes left over after the 16-byte blocks.
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[static_cast<std::size_t>(c)] = true;
    table['"'] = true;
    table['\\'] = true;
    return table;
}();

// Whether a number that std::from_chars found out of range is tiny (and so
// reads as zero) rather than huge: decides by the decimal exponent of its
// first significant digit.
bool is_underflow(const char* p, const char* end) {
    // The sign does not matter for the size of the value, so it is stepped over.
    if (p < end && *p == '-') ++p;
    long long position = -1;  // decimal exponent of the first non-zero digit, before the exponent part
    bool found = false;
    long long digits_before_point = 0;
    while (p < end && is_digit(*p)) {
        if (!found && *p != '0') {
            found = true;
            position = 0;
        }
        // Leading zeros are not counted, so "0012" counts two digits and gets position 1.
        if (found) ++digits_before_point;
        ++p;
    }
    // A first non-zero digit in the integer part has the exponent (digit count - 1), so "345"
    // gives 2.
    if (found) position = digits_before_point - 1;
    if (p < end && *p == '.') {
        ++p;
        long long k = 0;
        while (p < end && is_digit(*p)) {
            ++k;
            if (!found && *p != '0') {
                found = true;
                // The k-th digit after the point has exponent -k, so in "0.00012" the '1' gives
                // -4.
                position = -k;
            }
            ++p;
        }
    }
    // With no non-zero digit the value is zero, which counts as tiny.
    if (!found) return true;
    long long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative = false;
        if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
        while (p < end && is_digit(*p)) {
            // Growth stops at about 1e9. That keeps the value from overflowing, and the exponent
            // stays far outside any range a double reaches.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        if (negative) exponent = -exponent;
    }
    // The sum is the decimal exponent of the leading digit. "0.00012e-400" gives -4 - 400 = -404,
    // which is an underflow. "1e400" gives 400, which is an overflow.
    return position + exponent < 0;
}

// The first eight bytes of a key as a big-endian number, zero-padded: keys
// whose prefixes differ compare as their prefixes do.
inline std::uint64_t key_prefix(const char* p, std::size_t size, const char* readable_end) {
    // Eight bytes are read at once only when eight are readable. The size must not be zero,
    // because then the mask would shift by 64 bits, which is undefined.
    if constexpr (std::endian::native == std::endian::little) {
        if (size != 0 && readable_end - p >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, p, sizeof word);
            word = __builtin_bswap64(word);
            // The mask keeps the top `size` bytes and clears the rest. For "abc" it shifts
            // all-ones left by 40, which zero-pads just as the loop below does.
            return size >= 8 ? word : word & (~std::uint64_t{0} << (8 * (8 - size)));
        }
    }
    std::uint64_t word = 0;
    // The byte loop never reads past `size`: the first byte goes into the top, and missing bytes
    // become zero. Keys that differ only after eight bytes, or only in trailing zero bytes, share
    // a prefix, so finish_object then compares the full keys.
    for (std::size_t i = 0; i < 8; ++i) word = word << 8 | (i < size ? static_cast<unsigned char>(p[i]) : 0U);
    return word;
}

// Turns a parsed number into the text that type-mismatch errors show, choosing by its form.
std::string describe(const Number& number) {
    switch (number.form) {
        case Number::Form::unsigned_integer: return describe_unsigned(number.unsigned_value);
        case Number::Form::negative_integer: return describe_signed(number.signed_value);
        case Number::Form::floating: break;
    }
    return describe_float(number.float_value);
}

// One spare scratch per thread. A second reader alive on the same thread gets a new scratch. Each
// destructor stores its own, replacing the spare, so the scratch of the reader destroyed last is
// the one kept.
thread_local std::unique_ptr<TextReader::Scratch> spare_scratch;

std::unique_ptr<TextReader::Scratch> take_scratch() {
    if (spare_scratch) return std::move(spare_scratch);
    return std::make_unique<TextReader::Scratch>();
}

// Beyond this many bytes of capacity a stack is given back rather than kept.
constexpr std::size_t kKeptScratchBytes = std::size_t{1} << 20;

template <class Vector> void clear_keeping_small(Vector& stack) {
    stack.clear();
    // clear() keeps the capacity, so swapping with an empty vector is what frees it. For the
    // 8-byte prefixes, more than 131072 entries of capacity is enough to drop the buffer.
    if (stack.capacity() * sizeof(typename Vector::value_type) > kKeptScratchBytes) Vector().swap(stack);
}

}  // namespace

// The cursor starts at the beginning of the text. The node and prefix stacks come from the scratch
// that was just taken.
TextReader::TextReader(std::string_view text)
    : begin_(text.data()),
      cur_(text.data()),
      end_(text.data() + text.size()),
      scratch_(take_scratch()),
      node_stack_(scratch_->nodes),
      prefix_stack_(scratch_->key_prefixes) {}

// Empties every buffer before handing the scratch back, so the next reader on this thread starts
// with empty stacks. Capacity is kept only below kKeptScratchBytes.
TextReader::~TextReader() {
    clear_keeping_small(scratch_->nodes);
    clear_keeping_small(scratch_->key_prefixes);
    clear_keeping_small(scratch_->order);
    clear_keeping_small(scratch_->skip_frames);
    clear_keeping_small(scratch_->text);
    scratch_->key.clear();
    spare_scratch = std::move(scratch_);
}

// ---- positions and errors ----

bool TextReader::fail_at(const char* position, std::string_view message) {
    // Counts newlines up to `position` with memchr. Columns are offsets from the line start. In
    // "[1 x]" a fail_after_peeked at 'x' passes the byte after it and reports column 4, which is
    // the 1-based column of 'x'.
    std::size_t line = 1;
    const char* line_start = begin_;
    for (const char* p = begin_; p < position;) {
        const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(position - p));
        if (!hit) break;
        p = static_cast<const char*>(hit) + 1;
        ++line;
        line_start = p;
    }
    // Replaces any earlier message. The constant false lets callers write `return fail_...`.
    error_ = fmt::format("{} at line {} column {}", message, line, position - line_start);
    return false;
}

// Just after the character at the cursor, or at the end of the text.
bool TextReader::fail_after_peeked(std::string_view message) {
    // At the end there is no character to step past, so the end itself is reported.
    return fail_at(cur_ < end_ ? cur_ + 1 : end_, message);
}

// Inlined: called before every token.
[[gnu::always_inline]] inline void TextReader::skip_whitespace() {
    // Only space, newline, carriage return and tab count as whitespace. Any other byte, including
    // other control bytes, stops the skip.
    while (cur_ != end_) {
        const char c = *cur_;
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            ++cur_;
        } else {
            break;
        }
    }
}

// A byte above ' ' cannot be whitespace, so the common case skips the loop. Returns -1 at the end,
// and otherwise the byte as 0..255, so non-ASCII bytes never look like the end. Nothing is
// consumed.
[[gnu::always_inline]] inline int TextReader::peek() {
    if (cur_ != end_ && static_cast<unsigned char>(*cur_) > ' ') return static_cast<unsigned char>(*cur_);
    skip_whitespace();
    return cur_ == end_ ? -1 : static_cast<unsigned char>(*cur_);
}

// Called with the cursor on '[' or '{'. The depth budget is spent before the bracket is consumed,
// so when it runs out the error points just after the bracket. Each successful enter is matched by
// a leave when that container closes.
bool TextReader::enter() {
    if (--depth_left_ == 0) return fail_after_peeked(syntax::recursion_limit);
    ++cur_;
    return true;
}

// Called after the first letter has been consumed. Each byte is consumed before it is compared, so
// a mismatch is reported just after the wrong byte. Running out of text gives eof_value.
bool TextReader::parse_literal(const char* rest) {
    for (; *rest; ++rest) {
        if (cur_ == end_) return fail_here(syntax::eof_value);
        if (*cur_++ != *rest) return fail_here(syntax::expected_ident);
    }
    return true;
}

// The value at the cursor, which is not what the caller wanted: read it far
// enough to describe it, then report the type error just after it (or at an
// opening bracket or brace).
bool TextReader::fail_invalid_type(std::string_view expected) {
    // Precondition: the cursor is on a non-whitespace byte and not at the end, because every
    // caller has peeked and handled -1 first. A syntax error inside the value takes precedence
    // over the type error. Containers are not read, so the error points at their opening bracket.
    switch (*cur_) {
        case 'n':
            ++cur_;
            if (!parse_literal("ull")) return false;
            return fail_here(errors::invalid_type("null", expected));
        case 't':
            ++cur_;
            if (!parse_literal("rue")) return false;
            return fail_here(errors::invalid_type(describe_bool(true), expected));
        case 'f':
            ++cur_;
            if (!parse_literal("alse")) return false;
            return fail_here(errors::invalid_type(describe_bool(false), expected));
        case '"': {
            ++cur_;
            std::string text;
            if (!parse_string(text)) return false;
            return fail_here(errors::invalid_type(describe_string(text), expected));
        }
        case '[': return fail_here(errors::invalid_type("sequence", expected));
        case '{': return fail_here(errors::invalid_type("map", expected));
        default:
            if (*cur_ == '-' || is_digit(*cur_)) {
                Number number;
                if (!parse_number(number)) return false;
                return fail_here(errors::invalid_type(describe(number), expected));
            }
            return fail_after_peeked(syntax::expected_value);
    }
}

// ---- field values ----

bool TextReader::read_string(std::string& out, std::string_view expected) {
    // Appends to `out` without clearing it.
    const int c = peek();
    if (c == '"') {
        ++cur_;
        return parse_string(out);
    }
    if (c < 0) return fail_after_peeked(syntax::eof_value);
    return fail_invalid_type(expected);
}

// `out` is set before the rest of the literal is checked, so it holds a value even when false is
// returned.
bool TextReader::read_bool(bool& out, std::string_view expected) {
    const int c = peek();
    if (c == 't') {
        ++cur_;
        out = true;
        return parse_literal("rue");
    }
    if (c == 'f') {
        ++cur_;
        out = false;
        return parse_literal("alse");
    }
    if (c < 0) return fail_after_peeked(syntax::eof_value);
    return fail_invalid_type(expected);
}

bool TextReader::read_number(Number& out, std::string_view expected) {
    const int c = peek();
    // A leading '-' is left for parse_number, which checks its sign itself.
    if (c == '-' || (c >= '0' && c <= '9')) return parse_number(out);
    if (c < 0) return fail_after_peeked(syntax::eof_value);
    return fail_invalid_type(expected);
}

// not_null consumes nothing, so the caller then reads the value normally. A value that starts with
// 'n' but is not exactly "null" gives failed.
NullCheck TextReader::take_null() {
    if (peek() != 'n') return NullCheck::not_null;
    ++cur_;
    return parse_literal("ull") ? NullCheck::null : NullCheck::failed;
}

// The arena is constructed with the count of unread bytes. The arena_ member points at this local
// arena while parsing, so every node and copied string lands in it.
bool TextReader::read_document(json::Document& out) {
    json::Arena arena(static_cast<std::size_t>(end_ - cur_));
    // Puts back the arena of an enclosing reading, even on an exception.
    struct Restore {
        // Refers to the reader's arena_ member, so the destructor writes the saved pointer back
        // there.
        json::Arena*& slot;
        json::Arena* saved;
        ~Restore() { slot = saved; }
    } restore{arena_, std::exchange(arena_, &arena)};
    // Built on the stack first, so nothing is allocated when parsing fails.
    Node root;
    if (!parse_value(root)) return false;
    // The root is copied into the arena before the arena moves into the document, so the document
    // owns every node it reaches.
    auto* stored = static_cast<Node*>(arena.allocate(sizeof(Node), alignof(Node)));
    *stored = root;
    // Bytes after the value are not checked here; expect_end does that.
    out = json::Document(std::move(arena), stored);
    return true;
}

bool TextReader::read_any(json::Value& out) {
    json::Document document;
    if (!read_document(document)) return false;
    // The temporary document is dropped after conversion, so `out` must not depend on its arena.
    out = json::to_value(document.root());
    return true;
}

bool TextReader::expect_end() {
    // After the last value, only whitespace may remain.
    if (peek() >= 0) return fail_after_peeked(syntax::trailing_characters);
    return true;
}

// ---- containers for records, lists, pairs and maps ----

Form TextReader::open_record(std::string_view record_name, ObjectScan& object, ArrayScan& array) {
    // A record may appear either as an object of named fields or as an array of fields in order.
    // The caller drives whichever scan is filled in.
    const int c = peek();
    if (c == '{') {
        if (!enter()) return Form::failed;
        object = ObjectScan(this);
        return Form::object;
    }
    if (c == '[') {
        if (!enter()) return Form::failed;
        array = ArrayScan(this);
        return Form::array;
    }
    if (c < 0) {
        fail_after_peeked(syntax::eof_value);
    } else {
        // The failure form is returned even when the message could not be built because the value
        // itself had a syntax error.
        fail_invalid_type(fmt::format("struct {}", record_name));
    }
    return Form::failed;
}

bool TextReader::open_array(std::string_view expected, ArrayScan& array) {
    const int c = peek();
    if (c == '[') {
        if (!enter()) return false;
        array = ArrayScan(this);
        return true;
    }
    if (c < 0) return fail_after_peeked(syntax::eof_value);
    return fail_invalid_type(expected);
}

bool TextReader::open_object(std::string_view expected, ObjectScan& object) {
    const int c = peek();
    if (c == '{') {
        if (!enter()) return false;
        object = ObjectScan(this);
        return true;
    }
    if (c < 0) return fail_after_peeked(syntax::eof_value);
    return fail_invalid_type(expected);
}

// Call pattern: next, then one value read by the caller on `item`, then next again. A comma is
// required before every item except the first. ended_ makes further calls return `end` without
// calling leave a second time.
Step TextArrayScan::next() {
    if (ended_) return Step::end;
    TextReader& r = *reader_;
    int c = r.peek();
    if (c == ']') {
        ++r.cur_;
        r.leave();
        ended_ = true;
        return Step::end;
    }
    if (c == ',' && !first_) {
        ++r.cur_;
        c = r.peek();
        // A comma followed directly by ']' is a trailing comma, not an empty item.
        if (c == ']') return r.fail_after_peeked(syntax::trailing_comma), Step::failed;
        if (c < 0) return r.fail_after_peeked(syntax::eof_value), Step::failed;
        return Step::item;
    }
    if (c < 0) return r.fail_after_peeked(syntax::eof_list), Step::failed;
    // After an item only ',' or ']' may follow.
    if (!first_) return r.fail_after_peeked(syntax::expected_list_comma), Step::failed;
    first_ = false;
    return Step::item;
}

// For a record read as an array: once its fields are read, only ']' may follow. Extra elements are
// reported as trailing characters, and a comma followed by ']' as a trailing comma.
bool TextArrayScan::finish_fields() {
    if (ended_) return true;
    TextReader& r = *reader_;
    const int c = r.peek();
    if (c == ']') {
        ++r.cur_;
        r.leave();
        ended_ = true;
        return true;
    }
    if (c == ',') {
        ++r.cur_;
        if (r.peek() == ']') return r.fail_after_peeked(syntax::trailing_comma);
        return r.fail_after_peeked(syntax::trailing_characters);
    }
    if (c < 0) return r.fail_after_peeked(syntax::eof_list);
    return r.fail_after_peeked(syntax::trailing_characters);
}

bool TextArrayScan::fail_data(std::string_view message) { return reader_->fail_here(message); }

// Unlike the array scan there is no ended flag, so next must not be called again after `end`. On
// `item` the key is a view that may point into the text or into the shared key buffer. That view
// lasts only until the next key with escapes is read, and the caller must then call begin_value or
// skip_member.
Step TextObjectScan::next(std::string_view& key) {
    TextReader& r = *reader_;
    int c = r.peek();
    if (c == '}') {
        ++r.cur_;
        r.leave();
        return Step::end;
    }
    if (c == ',' && !first_) {
        ++r.cur_;
        // After a comma the next token must be a key; the same checks below handle it.
        c = r.peek();
    } else if (c < 0) {
        return r.fail_after_peeked(syntax::eof_object), Step::failed;
    } else if (first_) {
        first_ = false;
    } else {
        return r.fail_after_peeked(syntax::expected_object_comma), Step::failed;
    }
    if (c == '"') {
        ++r.cur_;
        return r.parse_key(key) ? Step::item : Step::failed;
    }
    if (c == '}') return r.fail_after_peeked(syntax::trailing_comma), Step::failed;
    if (c < 0) return r.fail_after_peeked(syntax::eof_value), Step::failed;
    return r.fail_after_peeked(syntax::key_must_be_string), Step::failed;
}

// Consumes the ':' between a key and its value, leaving the cursor before the value.
bool TextObjectScan::begin_value() {
    TextReader& r = *reader_;
    const int c = r.peek();
    if (c == ':') {
        ++r.cur_;
        return true;
    }
    if (c < 0) return r.fail_after_peeked(syntax::eof_object);
    return r.fail_after_peeked(syntax::expected_colon);
}

// Used for members the caller does not want: the colon, then one whole value of any depth.
bool TextObjectScan::skip_member() { return begin_value() && reader_->skip_value(); }

bool TextObjectScan::fail_duplicate(std::string_view field) {
    // Whitespace is skipped first, so the reported position is that of the next token and not of
    // the spaces before it.
    reader_->skip_whitespace();
    return reader_->fail_here(errors::duplicate_field(field));
}

bool TextObjectScan::fail_data(std::string_view message) { return reader_->fail_here(message); }

// ---- JSON values ----

// A text node: up to eight bytes in the node, longer ones copied into the
// arena. `readable_end` bounds what may be read past the text.
[[gnu::always_inline]] inline void TextReader::make_text(Node& out, const char* text, std::size_t size,
                                                         const char* readable_end) {
    // The node's head records the real size. The fixed-size copy may also bring in bytes after the
    // text, but those lie beyond the recorded size.
    if (size <= json::detail::kInlineText) {
        out.head = Node::make_head(Tag::inline_text, size);
        // One fixed-size copy where the bytes after the text may be read.
        if (readable_end - text >= static_cast<std::ptrdiff_t>(json::detail::kInlineText)) {
            // Reading kInlineText bytes stays below readable_end here, even when `size` is
            // smaller.
            std::memcpy(out.inline_bytes(), text, json::detail::kInlineText);
        } else if (size != 0) {
            std::memcpy(out.inline_bytes(), text, size);
        }
        return;
    }
    // Byte alignment, since text has no alignment needs. The copy lives as long as the arena.
    auto* stored = static_cast<char*>(arena_->allocate(size, 1));
    std::memcpy(stored, text, size);
    out.head = Node::make_head(Tag::text, size);
    out.text = stored;
}

bool TextReader::parse_value(Node& out) {
    const int c = peek();
    switch (c) {
        case -1: return fail_after_peeked(syntax::eof_value);
        case 'n':
            ++cur_;
            out.head = Node::make_head(Tag::null, 0);
            return parse_literal("ull");
        case 't':
            ++cur_;
            out.head = Node::make_head(Tag::true_value, 0);
            return parse_literal("rue");
        case 'f':
            ++cur_;
            out.head = Node::make_head(Tag::false_value, 0);
            return parse_literal("alse");
        case '"': {
            ++cur_;
            const char* start = cur_;
            // A scan to the first quote, backslash or control byte decides the path without
            // decoding anything.
            const char* p = find_string_special(cur_);
            if (p < end_ && *p == '"') {
                // No escapes: the common case, copied straight from the text.
                cur_ = p + 1;
                make_text(out, start, static_cast<std::size_t>(p - start), end_);
                return true;
            }
            // The shared decode buffer is cleared first because parse_string appends. make_text
            // copies out of it at once, before a nested string can reuse it.
            std::string& decoded = scratch_->text;
            decoded.clear();
            if (!parse_string(decoded)) return false;
            // The end of the decoded text is the read limit, so the inline copy never reads past
            // the buffer.
            make_text(out, decoded.data(), decoded.size(), decoded.data() + decoded.size());
            return true;
        }
        case '[': return parse_array(out);
        case '{': return parse_object(out);
        case '-':
        case '0': case '1': case '2': case '3': case '4':
        case '5': case '6': case '7': case '8': case '9': {
            Number number;
            if (!parse_number(number)) return false;
            // Each numeric form maps to its own tag and fills the matching field of the node.
            switch (number.form) {
                case Number::Form::unsigned_integer:
                    out.head = Node::make_head(Tag::unsigned_integer, 0);
                    out.unsigned_value = number.unsigned_value;
                    break;
                case Number::Form::negative_integer:
                    out.head = Node::make_head(Tag::negative_integer, 0);
                    out.signed_value = number.signed_value;
                    break;
                case Number::Form::floating:
                    out.head = Node::make_head(Tag::floating, 0);
                    out.float_value = number.float_value;
                    break;
            }
            return true;
        }
        default: return fail_after_peeked(syntax::expected_value);
    }
}

// Elements are built on the node stack, then copied at once into the arena.
bool TextReader::parse_array(Node& out) {
    // An empty array gets no arena block and a null children pointer.
    if (!enter()) return false;
    int c = peek();
    if (c == ']') {
        ++cur_;
        leave();
        out.head = Node::make_head(Tag::array, 0);
        out.children = nullptr;
        return true;
    }
    if (c < 0) return fail_after_peeked(syntax::eof_list);
    // The elements of this array sit on the shared stack from `base` upward. Nested containers
    // push above them and shrink back to their own base before returning, so this segment stays
    // contiguous. For [1,[2,3],4] the inner array briefly occupies slots 1 and 2, then one node
    // replaces them.
    const std::size_t base = node_stack_.size();
    for (;;) {
        Node element;
        // On any failure the pushed nodes stay on the stack, and the destructor empties it.
        if (!parse_value(element)) return false;
        node_stack_.push_back(element);
        c = peek();
        if (c == ',') {
            ++cur_;
            c = peek();
            if (c == ']') return fail_after_peeked(syntax::trailing_comma);
            if (c < 0) return fail_after_peeked(syntax::eof_value);
            continue;
        }
        if (c == ']') {
            ++cur_;
            break;
        }
        if (c < 0) return fail_after_peeked(syntax::eof_list);
        return fail_after_peeked(syntax::expected_list_comma);
    }
    const std::size_t count = node_stack_.size() - base;
    // count is at least one here, because an empty array returned early.
    auto* children = static_cast<Node*>(arena_->allocate(count * sizeof(Node), alignof(Node)));
    std::memcpy(static_cast<void*>(children), node_stack_.data() + base, count * sizeof(Node));
    node_stack_.resize(base);
    out.head = Node::make_head(Tag::array, count);
    out.children = children;
    leave();
    return true;
}

// Keys and values go on the node stack in pairs, the keys' prefixes beside
// them; the members are sorted into the arena at the closing brace.
bool TextReader::parse_object(Node& out) {
    // Each member pushes two nodes, key then value, and one prefix, so a count of prefixes is a
    // count of members.
    if (!enter()) return false;
    int c = peek();
    if (c == '}') {
        ++cur_;
        leave();
        out.head = Node::make_head(Tag::object, 0);
        out.children = nullptr;
        return true;
    }
    const std::size_t node_base = node_stack_.size();
    const std::size_t prefix_base = prefix_stack_.size();
    for (;;) {
        if (c != '"') {
            if (c < 0) return fail_after_peeked(syntax::eof_object);
            return fail_after_peeked(syntax::key_must_be_string);
        }
        ++cur_;
        const char* key_start = cur_;
        const char* p = find_string_special(cur_);
        Node key;
        if (p < end_ && *p == '"') {
            const auto size = static_cast<std::size_t>(p - key_start);
            // The key is copied from the text, with the end of the text as the read limit.
            make_text(key, key_start, size, end_);
            // The prefix can read up to eight bytes past a short key, but never beyond the end of
            // the text.
            prefix_stack_.push_back(key_prefix(key_start, size, end_));
            cur_ = p + 1;
        } else {
            // Decoded and copied at once, so the buffer is free again for the value.
            std::string& decoded = scratch_->text;
            // Cleared because parse_string appends to the buffer.
            decoded.clear();
            if (!parse_string(decoded)) return false;
            const char* decoded_end = decoded.data() + decoded.size();
            make_text(key, decoded.data(), decoded.size(), decoded_end);
            prefix_stack_.push_back(key_prefix(decoded.data(), decoded.size(), decoded_end));
        }
        // The key node is pushed before the value is parsed, so nested values stack above it.
        node_stack_.push_back(key);
        c = peek();
        if (c != ':') {
            if (c < 0) return fail_after_peeked(syntax::eof_object);
            return fail_after_peeked(syntax::expected_colon);
        }
        ++cur_;
        Node value;
        if (!parse_value(value)) return false;
        node_stack_.push_back(value);
        c = peek();
        if (c == ',') {
            ++cur_;
            c = peek();
            if (c == '}') return fail_after_peeked(syntax::trailing_comma);
            if (c < 0) return fail_after_peeked(syntax::eof_value);
            continue;
        }
        if (c == '}') {
            ++cur_;
            break;
        }
        if (c < 0) return fail_after_peeked(syntax::eof_object);
        return fail_after_peeked(syntax::expected_object_comma);
    }
    // The members still sit on the stacks from node_base and prefix_base upward. finish_object
    // copies them out and shrinks both stacks back.
    finish_object(out, node_base, prefix_base);
    leave();
    return true;
}

// Members go into the arena as alternating key and value nodes, sorted by key in byte order, one
// member for each distinct key. The node's count is the number of members, while the block holds
// twice as many nodes.
void TextReader::finish_object(Node& out, std::size_t node_base, std::size_t prefix_base) {
    const std::size_t count = prefix_stack_.size() - prefix_base;
    const Node* pairs = node_stack_.data() + node_base;
    const std::uint64_t* prefixes = prefix_stack_.data() + prefix_base;
    // Byte order of two keys.
    const auto key_less = [&](std::size_t a, std::size_t b) {
        // Prefixes are compared first, and the full keys only when the prefixes are equal.
        if (prefixes[a] != prefixes[b]) return prefixes[a] < prefixes[b];
        return pairs[2 * a].text_view() < pairs[2 * b].text_view();
    };
    // The test needs every key to be strictly greater than the one before it. Two equal
    // neighbouring keys therefore take the sorting path, which removes the duplicate.
    bool ordered = true;
    for (std::size_t i = 1; i < count; ++i) {
        if (!key_less(i - 1, i)) {
            ordered = false;
            break;
        }
    }
    Node* members = nullptr;
    std::size_t survivors = count;
    if (ordered) {
        members = static_cast<Node*>(arena_->allocate(2 * count * sizeof(Node), alignof(Node)));
        std::memcpy(static_cast<void*>(members), pairs, 2 * count * sizeof(Node));
    } else {
        // Sorted as (prefix, index) pairs, so most comparisons read no key.
        auto& order = scratch_->order;
        // The sort works on indices and prefixes, so the pairs on the node stack never move.
        order.resize(count);
        for (std::size_t i = 0; i < count; ++i) order[i] = SortEntry{prefixes[i], static_cast<std::uint32_t>(i)};
        const auto by_key = [&](const SortEntry& a, const SortEntry& b) {
            if (a.prefix != b.prefix) return a.prefix < b.prefix;
            return pairs[2 * a.index].text_view() < pairs[2 * b.index].text_view();
        };
        if (count <= 16) {
            // Insertion sort: stable and quick for the small objects that dominate.
            for (std::size_t i = 1; i < count; ++i) {
                // The strict comparison in the loop below stops before an equal key, so members
                // with equal keys keep their order in the text.
                const SortEntry moving = order[i];
                std::size_t j = i;
                while (j > 0 && by_key(moving, order[j - 1])) {
                    order[j] = order[j - 1];
                    --j;
                }
                order[j] = moving;
            }
        } else {
            // A stable sort here too, so the last member in a run of equal keys is still the last
            // in the text.
            std::stable_sort(order.begin(), order.end(), by_key);
        }
        // Of a run of equal keys only the last (in text order) survives.
        const auto superseded = [&](std::size_t i) {
            // For {"b":1,"a":2,"b":3} the sorted order is a, b(first), b(second). The first b is
            // superseded, so the members are a:2 and b:3.
            return i + 1 < count && order[i].prefix == order[i + 1].prefix &&
                   pairs[2 * order[i].index].text_view() == pairs[2 * order[i + 1].index].text_view();
        };
        // Survivors are counted first so the arena block can be allocated at its exact size.
        survivors = 0;
        for (std::size_t i = 0; i < count; ++i) survivors += superseded(i) ? 0 : 1;
        members = static_cast<Node*>(arena_->allocate(2 * survivors * sizeof(Node), alignof(Node)));
        std::size_t next = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (superseded(i)) continue;
            members[next++] = pairs[2 * order[i].index];
            members[next++] = pairs[2 * order[i].index + 1];
        }
    }
    // Shrinking both stacks back releases this object's members for the enclosing container.
    node_stack_.resize(node_base);
    prefix_stack_.resize(prefix_base);
    out.head = Node::make_head(Tag::object, survivors);
    out.children = members;
}

// start keeps the '-' so the float path parses the whole text of the number.
bool TextReader::parse_number(Number& out) {
    const char* start = cur_;
    const bool negative = *cur_ == '-';
    if (negative) ++cur_;
    if (cur_ == end_) return fail_here(syntax::eof_value);
    const char* digits = cur_;
    // Up to 19 digits cannot overflow; the 20th is checked below.
    std::uint64_t magnitude = 0;
    // A leading zero may not be followed by another digit: "01" fails just after the '1'.
    if (*cur_ == '0') {
        ++cur_;
        if (cur_ < end_ && is_digit(*cur_)) return fail_after_peeked(syntax::invalid_number);
    } else if (is_digit(*cur_)) {
        magnitude = static_cast<std::uint64_t>(*cur_ - '0');
        ++cur_;
        // Nineteen nines are below 2^64, so the first 19 digits accumulate unchecked. Any further
        // digits are only skipped here, and digit_count decides what happens to them.
        const char* fast_end = digits + 19 < end_ ? digits + 19 : end_;
        while (cur_ < fast_end && is_digit(*cur_)) magnitude = magnitude * 10 + static_cast<std::uint64_t>(*cur_++ - '0');
        while (cur_ < end_ && is_digit(*cur_)) ++cur_;
    } else {
        // The stray byte is consumed, so "-a" reports the position after the 'a'.
        ++cur_;
        return fail_here(syntax::invalid_number);
    }
    const std::size_t digit_count = static_cast<std::size_t>(cur_ - digits);
    bool floating = false;
    if (cur_ < end_ && *cur_ == '.') {
        ++cur_;
        const char* fraction = cur_;
        while (cur_ < end_ && is_digit(*cur_)) ++cur_;
        if (cur_ == fraction) {
            // At least one digit must follow the point. "1." at the end of the text gives
            // eof_value, and "1.x" gives invalid_number after the 'x'.
            return fail_after_peeked(cur_ == end_ ? syntax::eof_value : syntax::invalid_number);
        }
        floating = true;
    }
    if (cur_ < end_ && (*cur_ == 'e' || *cur_ == 'E')) {
        ++cur_;
        if (cur_ < end_ && (*cur_ == '+' || *cur_ == '-')) ++cur_;
        // An exponent needs a digit: "1e" and "1e+" at the end of the text both give eof_value.
        if (cur_ == end_) return fail_here(syntax::eof_value);
        if (!is_digit(*cur_)) {
            ++cur_;
            return fail_here(syntax::invalid_number);
        }
        while (cur_ < end_ && is_digit(*cur_)) ++cur_;
        floating = true;
    }
    // A fraction or exponent makes the number floating, even for "1.0". Only plain integers of at
    // most 20 digits can be stored as integers.
    if (!floating && digit_count <= 20) {
        bool overflow = false;
        if (digit_count == 20) {
            // The 20th digit is the only one that can overflow. 18446744073709551615 fits, and
            // 18446744073709551616 overflows and is read as a float.
            overflow |= __builtin_mul_overflow(magnitude, std::uint64_t{10}, &magnitude);
            overflow |= __builtin_add_overflow(magnitude, static_cast<std::uint64_t>(digits[19] - '0'), &magnitude);
        }
        if (!overflow) {
            if (!negative) {
                out.form = Number::Form::unsigned_integer;
                out.unsigned_value = magnitude;
                return true;
            }
            // 2^63 cannot be negated as an int64, so it maps directly to the minimum. A magnitude
            // of zero is left out, so "-0" becomes the float -0.0 and not the integer 0.
            constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
            if (magnitude != 0 && magnitude <= kMinMagnitude) {
                out.form = Number::Form::negative_integer;
                out.signed_value = magnitude == kMinMagnitude ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
                return true;
            }
        }
    }
    // Floats, integers with more than 20 digits, overflowing integers and negatives below -2^63
    // all end here.
    return finish_float(start, negative, out);
}

namespace {

// A float of at most 15 significant digits whose decimal exponent is within
// ±22 is exact as m * 10^e or m / 10^-e: both operands are exact doubles and
// the one operation rounds once, as std::from_chars does. False when the
// number is outside that range.
bool exact_float(const char* p, const char* end, double& out) {
#if FLT_EVAL_METHOD == 0
    // Every power up to 1e22 is exactly representable as a double.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // With FLT_EVAL_METHOD 0 the single multiply or divide rounds once, in double precision.
    const bool negative = *p == '-';
    if (negative) ++p;
    std::uint64_t mantissa = 0;
    int digits = 0;
    long long exponent = 0;
    for (; p < end && is_digit(*p); ++p) {
        // Leading zeros add no significant digits. In the fraction they still move the exponent:
        // "0.0015" gives mantissa 15 and exponent -4.
        if (mantissa == 0 && *p == '0') continue;
        // 15 digits stay below 2^53, so the mantissa converts to a double exactly. Trailing zeros
        // count too, so long runs of them go to std::from_chars.
        if (++digits > 15) return false;
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
    }
    if (p < end && *p == '.') {
        for (++p; p < end && is_digit(*p); ++p) {
            --exponent;
            if (mantissa == 0 && *p == '0') continue;
            if (++digits > 15) return false;
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
        }
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool exponent_negative = false;
        if (p < end && (*p == '+' || *p == '-')) exponent_negative = *p++ == '-';
        long long written = 0;
        for (; p < end && is_digit(*p); ++p) {
            // An exponent this large is far outside ±22, so reading stops and the number is left
            // to std::from_chars.
            if (written > 1000) return false;
            written = written * 10 + (*p - '0');
        }
        exponent += exponent_negative ? -written : written;
    }
    if (exponent < -22 || exponent > 22) return false;
    double value = static_cast<double>(mantissa);
    // A negative exponent divides, so that both operands stay exact, as in 15 / 1e4.
    value = exponent < 0 ? value / kPowers[-exponent] : value * kPowers[exponent];
    out = negative ? -value : value;
    return true;
#else
    (void)p;
    (void)end;
    (void)out;
    return false;
#endif
}

}  // namespace

bool TextReader::finish_float(const char* start, bool negative, Number& out) {
    // The text from start up to the cursor holds exactly the grammar that parse_number accepted.
    if (exact_float(start, cur_, out.float_value)) {
        out.form = Number::Form::floating;
        return true;
    }
    double value = 0.0;
    const auto result = std::from_chars(start, cur_, value);
    // Out of range covers both huge and tiny values. is_underflow separates them: tiny values
    // become a zero with the number's sign, and huge ones fail.
    if (result.ec == std::errc::result_out_of_range) {
        if (!is_underflow(start, cur_)) return fail_here(syntax::number_out_of_range);
        value = negative ? -0.0 : 0.0;
    }
    out.form = Number::Form::floating;
    out.float_value = value;
    return true;
}

// ---- strings ----

const char* TextReader::find_string_special(const char* p) const {
#if defined(__SSE2__)
    // Works on 16-byte blocks. A byte is a control byte when its unsigned maximum with 0x1F is
    // still 0x1F, that is when it is at most 0x1F. Full blocks are loaded only while 16 bytes
    // remain before end_.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i control_limit = _mm_set1_epi8(0x1F);
    while (end_ - p >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(chunk, control_limit), control_limit);
        const __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)), control);
        // The movemask gives one bit per byte in text order, so the lowest set bit is the first
        // special byte.
        const int mask = _mm_movemask_epi8(hits);
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end_ && !kStringSpecial[static_cast<unsigned char>(*p)]) ++p;
    // end_ when no quote, backslash or control byte is left.
    return p;
}

// At the first byte after the opening quote.
bool TextReader::parse_string(std::string& out) {
    // Appends to `out`, so callers clear it first. Runs of plain bytes are appended whole, and
    // escapes are decoded one at a time between them.
    const char* run = cur_;
    for (;;) {
        const char* p = find_string_special(cur_);
        if (p == end_) {
            cur_ = end_;
            return fail_here(syntax::eof_string);
        }
        if (*p == '"') {
            out.append(run, p);
            cur_ = p + 1;
            return true;
        }
        if (*p == '\\') {
            out.append(run, p);
            cur_ = p + 1;
            if (!parse_escape(out)) return false;
            run = cur_;
            continue;
        }
        // The cursor moves past the control byte so the error points just after it.
        cur_ = p + 1;
        return fail_here(syntax::control_character);
    }
}

// A key without escapes is viewed in place; one with escapes is decoded into
// the scratch buffer.
bool TextReader::parse_key(std::string_view& key) {
    // The view from the text lasts as long as the text does. The view into the key buffer lasts
    // only until the next key with escapes is read.
    const char* start = cur_;
    const char* p = find_string_special(cur_);
    if (p < end_ && *p == '"') {
        key = std::string_view(start, static_cast<std::size_t>(p - start));
        cur_ = p + 1;
        return true;
    }
    scratch_->key.clear();
    if (!parse_string(scratch_->key)) return false;
    key = scratch_->key;
    return true;
}

// The caller has consumed the backslash. Anything other than the eight single-byte escapes or 'u'
// is invalid_escape.
bool TextReader::parse_escape(std::string& out) {
    if (cur_ == end_) return fail_here(syntax::eof_string);
    switch (*cur_++) {
        case '"': out.push_back('"'); return true;
        case '\\': out.push_back('\\'); return true;
        case '/': out.push_back('/'); return true;
        case 'b': out.push_back('\b'); return true;
        case 'f': out.push_back('\f'); return true;
        case 'n': out.push_back('\n'); return true;
        case 'r': out.push_back('\r'); return true;
        case 't': out.push_back('\t'); return true;
        case 'u': return parse_unicode_escape(out);
        default: return fail_here(syntax::invalid_escape);
    }
}

// Four hex digits. A character that is no hex digit fails just after
// itself, even when the text ends before the fourth digit would.
bool TextReader::decode_hex4(std::uint32_t& out) {
    // Each digit is consumed before it is checked, so a bad digit is reported just after itself.
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        if (cur_ == end_) return fail_here(syntax::eof_string);
        const int digit = orvan::text::hex_digit_value(*cur_++);
        if (digit < 0) return fail_here(syntax::invalid_escape);
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    out = value;
    return true;
}

// After "\u": one code point, a surrogate pair taking two escapes.
bool TextReader::parse_unicode_escape(std::string& out) {
    std::uint32_t first = 0;
    if (!decode_hex4(first)) return false;
    if (first >= 0xDC00 && first <= 0xDFFF) return fail_here(syntax::lone_leading_surrogate);
    if (first < 0xD800 || first > 0xDBFF) {
        orvan::text::append_utf8(out, first);
        return true;
    }
    // The missing second escape can be reported as the end of the string or as a wrong byte.
    if (cur_ == end_) return fail_here(syntax::eof_string);
    if (*cur_++ != '\\') return fail_here(syntax::unexpected_end_of_hex);
    if (cur_ == end_) return fail_here(syntax::eof_string);
    if (*cur_++ != 'u') return fail_here(syntax::unexpected_end_of_hex);
    std::uint32_t second = 0;
    if (!decode_hex4(second)) return false;
    if (second < 0xDC00 || second > 0xDFFF) return fail_here(syntax::lone_leading_surrogate);
    orvan::text::append_utf8(out, (((first - 0xD800) << 10) | (second - 0xDC00)) + 0x10000);
    return true;
}

// ---- skipping ----

bool TextReader::skip_string() {
    // Follows the same grammar as parse_string but keeps nothing, so control bytes and bad escapes
    // are still rejected.
    for (;;) {
        const char* p = find_string_special(cur_);
        if (p == end_) {
            cur_ = end_;
            return fail_here(syntax::eof_string);
        }
        cur_ = p + 1;
        if (*p == '"') return true;
        if (*p == '\\') {
            if (!skip_escape()) return false;
            continue;
        }
        return fail_here(syntax::control_character);
    }
}

// A skipped string's escapes are checked for form only: a lone surrogate
// passes, since nothing decodes it.
bool TextReader::skip_escape() {
    if (cur_ == end_) return fail_here(syntax::eof_string);
    switch (*cur_++) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': return true;
        case 'u': {
            std::uint32_t ignored = 0;
            return decode_hex4(ignored);
        }
        default: return fail_here(syntax::invalid_escape);
    }
}

// The grammar of a number, without converting it (so no range check).
bool TextReader::skip_number() {
    // Called after any '-' has been consumed, or at the first digit. It checks the same
    // leading-zero, fraction and exponent rules as parse_number. A bad byte is consumed before the
    // error, so the position reported is after it, and the end of the text is reported as
    // invalid_number.
    if (cur_ == end_) return fail_here(syntax::invalid_number);
    const char first = *cur_++;
    if (first == '0') {
        if (cur_ < end_ && is_digit(*cur_)) return fail_after_peeked(syntax::invalid_number);
    } else if (is_digit(first)) {
        while (cur_ < end_ && is_digit(*cur_)) ++cur_;
    } else {
        return fail_here(syntax::invalid_number);
    }
    if (cur_ < end_ && *cur_ == '.') {
        ++cur_;
        const char* fraction = cur_;
        while (cur_ < end_ && is_digit(*cur_)) ++cur_;
        if (cur_ == fraction) return fail_after_peeked(syntax::invalid_number);
    }
    if (cur_ < end_ && (*cur_ == 'e' || *cur_ == 'E')) {
        ++cur_;
        if (cur_ < end_ && (*cur_ == '+' || *cur_ == '-')) ++cur_;
        if (cur_ == end_) return fail_here(syntax::invalid_number);
        if (!is_digit(*cur_++)) return fail_here(syntax::invalid_number);
        while (cur_ < end_ && is_digit(*cur_)) ++cur_;
    }
    return true;
}

// Skips one value of any depth without recursion: the open containers are
// kept as a stack of their opening characters.
bool TextReader::skip_value() {
    // Nesting here never passes through enter, so depth_left_ is not spent. At the top of each
    // pass, `enclosing` is the innermost open container (0 at the top level), and skip_frames
    // holds the containers outside it. For [1,{"a":[]}] the stack reaches '[' then '{', and the
    // closing brackets empty it again.
    scratch_->skip_frames.clear();
    char enclosing = 0;
    for (;;) {
        const int c = peek();
        char frame = 0;
        switch (c) {
            case -1: return fail_after_peeked(syntax::eof_value);
            case 'n': ++cur_; if (!parse_literal("ull")) return false; break;
            case 't': ++cur_; if (!parse_literal("rue")) return false; break;
            case 'f': ++cur_; if (!parse_literal("alse")) return false; break;
            // After the '-' is consumed, a lone "-" fails inside skip_number.
            case '-': ++cur_; if (!skip_number()) return false; break;
            case '"': ++cur_; if (!skip_string()) return false; break;
            case '[':
            case '{':
                // The container being left behind is saved, and the new one becomes the current
                // frame.
                if (enclosing) scratch_->skip_frames.push_back(enclosing);
                enclosing = 0;
                frame = static_cast<char>(c);
                ++cur_;
                break;
            default:
                if (c >= '0' && c <= '9') {
                    if (!skip_number()) return false;
                    break;
                }
                return fail_after_peeked(syntax::expected_value);
        }
        bool accept_comma = false;
        // A scalar finished a value. If it sat in no container, the whole value is done. Otherwise
        // the parser goes back to that container and expects a separator.
        if (frame == 0) {
            if (enclosing) {
                frame = enclosing;
                enclosing = 0;
            } else if (!scratch_->skip_frames.empty()) {
                frame = scratch_->skip_frames.back();
                scratch_->skip_frames.pop_back();
            } else {
                return true;
            }
            accept_comma = true;
        }
        // Right after an opening bracket only the matching closer or a first element may come.
        // After a value, a comma or the closer must follow, and the closer may close several
        // levels in turn.
        for (;;) {
            const int next = peek();
            if (next < 0) return fail_after_peeked(frame == '[' ? syntax::eof_list : syntax::eof_object);
            if (next == ',' && accept_comma) {
                ++cur_;
                break;
            }
            if ((next == ']' && frame == '[') || (next == '}' && frame == '{')) {
                ++cur_;
                if (scratch_->skip_frames.empty()) return true;
                frame = scratch_->skip_frames.back();
                scratch_->skip_frames.pop_back();
                accept_comma = true;
                continue;
            }
            if (accept_comma) {
                return fail_after_peeked(frame == '[' ? syntax::expected_list_comma : syntax::expected_object_comma);
            }
            // A container was just opened and is not empty, so its first member follows.
            break;
        }
        // Every object member, the first included, starts with a key string and a colon before the
        // value is skipped.
        if (frame == '{') {
            int next = peek();
            if (next < 0) return fail_after_peeked(syntax::eof_object);
            if (next != '"') return fail_after_peeked(syntax::key_must_be_string);
            ++cur_;
            if (!skip_string()) return false;
            next = peek();
            if (next < 0) return fail_after_peeked(syntax::eof_object);
            if (next != ':') return fail_after_peeked(syntax::expected_colon);
            ++cur_;
        }
        // The next pass reads a value inside this container.
        enclosing = frame;
    }
}

}  // namespace orvan::api
