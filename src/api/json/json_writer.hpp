// Compact JSON text writing: the primitives that request bodies are built
// from, and a writer for a whole JSON value. Everything appends to the
// caller's buffer and cannot fail. Texts are written by
// text::append_json_string in its Json mode.
//
//   std::string out;
//   write_float32(out, 0.7f);          // 0.7
//   write_json_value(out, value);      // objects in ascending key order
#pragma once

#include <charconv>
#include <concepts>
#include <string>
#include <string_view>

#include "api/json/json_value.hpp"

namespace orvan::api {

void write_bool(std::string& out, bool value);

// Decimal digits, a minus sign when negative; never a fraction or exponent.
template <std::integral Integer>
    requires(!std::same_as<Integer, bool>)
void write_integer(std::string& out, Integer value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// Shortest digits that read back as the same float: plain notation when the
// first significant digit's decimal exponent is -6..12 ("0.5", "1234.0"),
// else exponent notation ("1.2e-7", "2e+13"); null when not finite.
void write_float32(std::string& out, float value);

// As write_float32 for a double, with plain notation for exponents -5..15.
void write_float64(std::string& out, double value);

// A whole value, compact; object members in ascending byte order of keys.
void write_json_value(std::string& out, const json::Value& value);

// Lets a JSON value go through the same body writing as the typed bodies
// (the empty object body is written this way).
inline void write_json(std::string& out, const json::Value& value) { write_json_value(out, value); }

}  // namespace orvan::api
