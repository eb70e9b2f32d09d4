// Helpers shared by the reader tests: parse a JSON text into a value the way
// the envelope reader does, for feeding convert_data.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "api/records/envelope.hpp"
#include "api/json/json_value.hpp"

namespace orvan::api::testing {

// The JSON value of `text` as it arrives in an envelope's `data`.
inline json::Value parse_data(std::string_view text) {
    const std::string envelope = std::string(R"({"code":0,"message":"","data":)") + std::string(text) + "}";
    auto wrap = read_envelope(envelope);
    EXPECT_TRUE(wrap.has_value()) << text << ": " << (wrap ? "" : wrap.error());
    if (!wrap || !wrap->data) return json::Value{};
    return *wrap->data;
}

}  // namespace orvan::api::testing

#include "api/records/convert_data.hpp"

namespace orvan::api::testing {

// The conversion error for `text`, or "ok".
template <class T> std::string convert_error(std::string_view text) {
    auto result = convert_data<T>(parse_data(text));
    return result ? std::string("ok") : result.error();
}

template <class T> T convert_ok(std::string_view text) {
    auto result = convert_data<T>(parse_data(text));
    EXPECT_TRUE(result.has_value()) << text << ": " << (result ? "" : result.error());
    return result ? *result : T{};
}

struct ErrorCase {
    std::string_view text;
    std::string_view error;
};

}  // namespace orvan::api::testing
