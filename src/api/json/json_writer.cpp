/*
 * Appends compact JSON text for booleans, integers, floats and whole json::Value trees to the
 * caller's buffer. write_json_value dispatches on the held alternative and recurses through
 * write_array and write_object. write_object writes members in ascending key order, and sorts
 * pointers to them when the stored order is not already sorted. Floats go through write_shortest,
 * which rearranges the shortest round-trip scientific digits into plain or exponent notation,
 * depending on their decimal exponent.
 */
#include "api/json/json_writer.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "platform/text/json_string.hpp"

namespace orvan::api {
namespace {

// Writes a finite value as its shortest round-trip digits. `plain_min` and
// `plain_max` bound the decimal exponent of the first significant digit for
// which plain notation is used.
template <class Float>
void write_shortest(std::string& out, Float value, int plain_min, int plain_max) {
    // Scientific form gives the digits and the exponent directly: "[-]d[.ddd]e±xx".
    char text[64];
    // With no precision given, scientific to_chars yields the shortest digits that read back as
    // the same Float, so a float 0.7f gives "7e-01" rather than the longer digits of a double.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    const char* cursor = text;
    const char* const end = result.ptr;

    const bool negative = *cursor == '-';
    if (negative) ++cursor;
    char digits[32];
    std::size_t count = 0;
    // Collects the significant digits without the point: "1.234e+03" gives the digits 1234, with
    // count 4.
    for (; *cursor != 'e'; ++cursor) {
        if (*cursor != '.') digits[count++] = *cursor;
    }
    ++cursor;                       // 'e'
    if (*cursor == '+') ++cursor;   // from_chars takes '-' but not '+'
    int exponent = 0;
    std::from_chars(cursor, end, exponent);

    if (negative) out.push_back('-');
    if (exponent >= plain_min && exponent <= plain_max) {
        // For 0.00123, the digits 123 and exponent -3 give "0.", then two zeros, then "123".
        if (exponent < 0) {
            out.append("0.");
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out.append(digits, count);
        } else {
            const auto integer_digits = static_cast<std::size_t>(exponent) + 1;
            // For 2000, the digits 2 and exponent 3 give four integer digits, so three zeros are
            // padded and ".0" is added to keep it a float: "2000.0".
            if (count <= integer_digits) {
                out.append(digits, count);
                out.append(integer_digits - count, '0');
                out.append(".0");
            } else {
                // For 12.5, the digits 125 and exponent 1 split after two digits, giving "12.5".
                out.append(digits, integer_digits);
                out.push_back('.');
                out.append(digits + integer_digits, count - integer_digits);
            }
        }
        return;
    }
    // Outside the plain range, for example a float 1.2e-7 or 2e13, the output is "1.2e-7" or
    // "2e+13": the exponent sign is always written, and the exponent has no leading zeros.
    out.push_back(digits[0]);
    if (count > 1) {
        out.push_back('.');
        out.append(digits + 1, count - 1);
    }
    out.push_back('e');
    out.push_back(exponent < 0 ? '-' : '+');
    write_integer(out, exponent < 0 ? -exponent : exponent);
}

void write_array(std::string& out, const json::Array& array) {
    out.push_back('[');
    bool first = true;
    for (const auto& element : array) {
        if (!first) out.push_back(',');
        first = false;
        write_json_value(out, element);
    }
    out.push_back(']');
}

// Writes object members in the order given; `member_of` maps an element of
// `members` to the json::Member it stands for.
template <class Members, class MemberOf>
void write_members(std::string& out, const Members& members, MemberOf member_of) {
    out.push_back('{');
    bool first = true;
    // Members come out in the iteration order of `members`, so the caller decides the order.
    for (const auto& element : members) {
        const json::Member& member = member_of(element);
        if (!first) out.push_back(',');
        first = false;
        text::append_json_string(out, member.key);
        out.push_back(':');
        write_json_value(out, member.value);
    }
    out.push_back('}');
}

bool key_less(const json::Member& a, const json::Member& b) { return a.key < b.key; }

void write_object(std::string& out, const json::Object& object) {
    // An object from make_object() or the reader is already in key order; one
    // assembled by hand may not be, and the text must be in key order anyway.
    if (std::is_sorted(object.begin(), object.end(), key_less)) {
        // The identity mapping lets members that are already sorted be written without building a
        // pointer vector.
        write_members(out, object, [](const json::Member& member) -> const json::Member& { return member; });
        return;
    }
    // Sorts pointers instead of copying members; the stable sort keeps the stored order among
    // equal keys, and every one of them is still written.
    std::vector<const json::Member*> sorted;
    sorted.reserve(object.size());
    for (const auto& member : object) sorted.push_back(&member);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const json::Member* a, const json::Member* b) { return key_less(*a, *b); });
    write_members(out, sorted, [](const json::Member* member) -> const json::Member& { return *member; });
}

}  // namespace

void write_bool(std::string& out, bool value) { out.append(value ? "true" : "false"); }

void write_float32(std::string& out, float value) {
    // JSON has no NaN or infinity, so these values are written as null.
    if (!std::isfinite(value)) {
        out.append("null");
        return;
    }
    write_shortest(out, value, -6, 12);
}

void write_float64(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out.append("null");
        return;
    }
    write_shortest(out, value, -5, 15);
}

void write_json_value(std::string& out, const json::Value& value) {
    std::visit(
        [&out](const auto& held) {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, std::nullptr_t>) {
                out.append("null");
            } else if constexpr (std::is_same_v<Held, bool>) {
                write_bool(out, held);
            } else if constexpr (std::is_same_v<Held, std::uint64_t> || std::is_same_v<Held, std::int64_t>) {
                write_integer(out, held);
            } else if constexpr (std::is_same_v<Held, double>) {
                write_float64(out, held);
            } else if constexpr (std::is_same_v<Held, std::string>) {
                text::append_json_string(out, held);
            } else if constexpr (std::is_same_v<Held, json::Array>) {
                write_array(out, held);
            } else if constexpr (std::is_same_v<Held, json::Object>) {
                write_object(out, held);
            } else {
                // Stops compilation if Storage gains an alternative that this visitor does not
                // handle.
                static_assert(sizeof(Held) == 0, "a JSON value alternative without a writer");
            }
        },
        value.data);
}

}  // namespace orvan::api
