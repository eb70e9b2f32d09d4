/*
 * Builds the texts of read error messages, and describes a JSON value for them: booleans,
 * integers, floats, strings with non-printing code points escaped, and containers as "sequence" or
 * "map". Floats are shown positionally with their shortest round-trip digits, using the same
 * rearrangement of scientific to_chars output as the writer, but never in exponent form. Strings
 * are decoded one code point at a time, and printable code points are copied as their original
 * bytes.
 */
#include "api/json/read_errors.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fmt/format.h>

#include "api/json/json_document.hpp"
#include "api/json/json_value.hpp"
#include "api/json/nonprinting_ranges.hpp"
#include "platform/text/utf8.hpp"

namespace orvan::api {
namespace errors {

std::string missing_field(std::string_view field) { return fmt::format("missing field `{}`", field); }

std::string duplicate_field(std::string_view field) { return fmt::format("duplicate field `{}`", field); }

std::string invalid_length(std::size_t count, std::string_view expected) {
    return fmt::format("invalid length {}, expected {}", count, expected);
}

std::string invalid_type(std::string_view value, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", value, expected);
}

std::string invalid_value(std::string_view value, std::string_view expected) {
    return fmt::format("invalid value: {}, expected {}", value, expected);
}

}  // namespace errors

namespace {

// The shortest digits that read back as `value`, written positionally with at
// least one digit after the point: "0.0", "1.5", "100000000000000000000.0".
std::string positional_float_text(double value) {
    // Shortest round-trip digits in scientific form, then laid out positionally.
    char buffer[64];
    // Scientific to_chars with no precision gives the shortest round-trip digits and a signed
    // exponent, for example "1.5e+00".
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    std::string out;
    if (!text.empty() && text.front() == '-') {
        out.push_back('-');
        text.remove_prefix(1);
    }
    const auto e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e)) {
        if (c != '.') digits.push_back(c);
    }
    int exponent = 0;
    std::string_view exponent_text = text.substr(e + 1);
    if (!exponent_text.empty() && exponent_text.front() == '+') exponent_text.remove_prefix(1);
    // from_chars rejects a leading '+', which is why it is dropped above; "e+20" gives 20 and
    // "e-02" gives -2.
    std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

    // Scientific form puts one digit before the point, so the exponent plus one counts the integer
    // digits.
    const long before_point = static_cast<long>(exponent) + 1;  // digits before the point
    const long count = static_cast<long>(digits.size());
    // For 0.05 ("5e-02"), before_point is -1, which gives "0.", then one zero, then "5".
    if (before_point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-before_point), '0');
        out += digits;
    } else if (before_point >= count) {
        out += digits;
        out.append(static_cast<std::size_t>(before_point - count), '0');
        out += ".0";
    } else {
        // For 1.5, the digits 15 are split after the first digit.
        out.append(digits, 0, static_cast<std::size_t>(before_point));
        out.push_back('.');
        out.append(digits, static_cast<std::size_t>(before_point));
    }
    return out;
}

}  // namespace

std::string describe_bool(bool value) { return value ? "boolean `true`" : "boolean `false`"; }

std::string describe_unsigned(std::uint64_t value) { return fmt::format("integer `{}`", value); }

std::string describe_signed(std::int64_t value) { return fmt::format("integer `{}`", value); }

std::string describe_float(double value) { return fmt::format("floating point `{}`", positional_float_text(value)); }

namespace {

bool prints_as_itself(std::uint32_t code_point) {
    // In ASCII, only space through tilde print as themselves; control characters and DEL are
    // escaped.
    if (code_point < 0x80) return code_point >= 0x20 && code_point < 0x7F;
    const auto* begin = kNonPrintingRanges;
    const auto* end = kNonPrintingRanges + kNonPrintingRangeCount;
    // Finds the first range that starts after the code point; the range just before it is the only
    // one that can contain the code point.
    const auto* it = std::upper_bound(begin, end, code_point,
                                      [](std::uint32_t c, const CodePointRange& r) { return c < r.first; });
    // A code point before every range lies in no range.
    if (it == begin) return true;
    --it;
    return code_point > it->last;
}

// Decodes one code point; malformed bytes (never produced by the reader for
// text it was given as UTF-8) come out one at a time as U+FFFD.
std::uint32_t next_code_point(std::string_view text, std::size_t& i, std::size_t& length) {
    const auto next = orvan::text::decode_code_point(text, i);
    // A length of 1 on malformed input makes describe_string move on by a single byte.
    length = next.valid ? next.length : 1;
    return next.code_point;
}

}  // namespace

std::string describe_string(std::string_view value) {
    std::string out = "string \"";
    out.reserve(value.size() + 10);
    std::size_t i = 0;
    while (i < value.size()) {
        std::size_t length = 1;
        const std::uint32_t cp = next_code_point(value, i, length);
        // These get short escapes; the quote and the backslash are escaped so that the
        // description's own enclosing quotes stay unambiguous.
        switch (cp) {
            case '\0': out += "\\0"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            default:
                if (prints_as_itself(cp)) {
                    // Copies the original UTF-8 bytes instead of encoding the code point again.
                    out.append(value.substr(i, length));
                } else {
                    out += fmt::format("\\u{{{:x}}}", cp);
                }
        }
        i += length;
    }
    out.push_back('"');
    return out;
}

std::string describe(const json::Value& value) {
    struct Describe {
        std::string operator()(std::nullptr_t) const { return "null"; }
        std::string operator()(bool b) const { return describe_bool(b); }
        std::string operator()(std::uint64_t n) const { return describe_unsigned(n); }
        std::string operator()(std::int64_t n) const { return describe_signed(n); }
        std::string operator()(double d) const { return describe_float(d); }
        std::string operator()(const std::string& s) const { return describe_string(s); }
        // Containers are named only by their kind, without their contents.
        std::string operator()(const json::Array&) const { return "sequence"; }
        std::string operator()(const json::Object&) const { return "map"; }
    };
    return std::visit(Describe{}, value.data);
}

std::string describe(json::View value) {
    switch (value.kind()) {
        case json::Kind::null: return "null";
        case json::Kind::boolean: return describe_bool(value.boolean());
        case json::Kind::unsigned_integer: return describe_unsigned(value.unsigned_integer());
        case json::Kind::negative_integer: return describe_signed(value.negative_integer());
        case json::Kind::floating: return describe_float(value.floating());
        case json::Kind::string: return describe_string(value.text());
        case json::Kind::array: return "sequence";
        case json::Kind::object: return "map";
    }
    // Reached only for a kind value outside the listed enumerators.
    return "null";
}

}  // namespace orvan::api
