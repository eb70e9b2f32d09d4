// How pages write and read values: yes and no, the text under a key of a
// plain JSON element, and the integers typed as text.
//
//   text(ui::yes_no(entry.blocked))                 // "是" / "否"
//   text(ui::key_text(consent, "subject"))          // "" unless a JSON string is there
//   ui::integer_from_text(deadline.peek())          // 0 for anything but an integer
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api/json/json_value.hpp"

namespace orvan::ui {

// "是" for true, "否" for false.
constexpr std::string_view yes_no(bool flag) { return flag ? "是" : "否"; }

// The string under `key` when `element` is an object holding a JSON string
// there; "" for anything else (a missing key, another type, a non-object).
std::string key_text(const api::json::Value& element, std::string_view key);

// The text, untrimmed, as an optional "+" or "-" and one or more ASCII
// digits whose value fits a signed 64-bit integer; nothing otherwise.
std::optional<std::int64_t> read_integer(std::string_view text);

// read_integer, with 0 for a text that is not such an integer.
inline std::int64_t integer_from_text(std::string_view text) { return read_integer(text).value_or(0); }

}  // namespace orvan::ui
