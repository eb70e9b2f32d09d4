// What must hold for any input to the envelope readers, checked by the fuzz
// target and by the replay of saved fuzz findings:
// - a failure is a non-empty text ending in " at line N column M";
// - a JSON value read as `data`, written back and read again, is unchanged;
// - converting that value to records fails, if at all, with a text without
//   position, and copying and moving conversions agree.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

#include "api/records/convert_data.hpp"
#include "api/records/envelope.hpp"
#include "api/json/json_writer.hpp"

namespace orvan::api::fuzzing {

inline bool ends_with_position(std::string_view error) {
    // " at line N column M" with N >= 1 and M >= 0 in decimal.
    auto take_number = [&](std::string_view& text) {
        std::size_t digits = 0;
        while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[text.size() - 1 - digits]))) {
            ++digits;
        }
        if (digits == 0) return false;
        text.remove_suffix(digits);
        return true;
    };
    std::string_view rest = error;
    if (!take_number(rest) || !rest.ends_with(" column ")) return false;
    rest.remove_suffix(8);
    if (!take_number(rest) || !rest.ends_with(" at line ")) return false;
    rest.remove_suffix(9);
    return !rest.empty();
}

template <class Result> std::string check_failure(const Result& result) {
    if (result) return {};
    if (result.error().empty()) return "empty error text";
    if (!ends_with_position(result.error())) return "error without position: " + result.error();
    return {};
}

template <class T> std::string check_conversion(const json::Value& data) {
    const auto copied = convert_data<T>(data);
    json::Value spent = data;
    const auto moved = convert_data<T>(std::move(spent));
    if (copied.has_value() != moved.has_value()) return "copying and moving conversions disagree";
    if (copied) return *copied == *moved ? std::string() : "copying and moving conversions read differently";
    if (copied.error().empty()) return "empty conversion error";
    if (copied.error() != moved.error()) return "copying and moving conversions fail differently";
    // A described string may hold anything, " at line " included, but never at the end.
    if (ends_with_position(copied.error())) return "conversion error with position: " + copied.error();
    return {};
}

inline std::string check_conversions(const json::Value& data) {
    for (const std::string& broken : {
             check_conversion<StatusView>(data), check_conversion<std::vector<AuditEntry>>(data),
             check_conversion<UsageView>(data), check_conversion<TokenView>(data),
             check_conversion<DevicesView>(data), check_conversion<SiteOverview>(data),
             check_conversion<Health>(data), check_conversion<std::vector<json::Value>>(data),
             check_conversion<std::string>(data),
         }) {
        if (!broken.empty()) return broken;
    }
    return {};
}

// Empty when every property holds, else what broke.
inline std::string check_envelope_reader(std::string_view text) {
    const auto wrap = read_envelope(text);
    if (!wrap) return check_failure(wrap);
    if (!wrap->data) return {};
    std::string again = R"({"code":0,"message":"","data":)";
    write_json_value(again, *wrap->data);
    again.push_back('}');
    const auto reread = read_envelope(again);
    if (!reread) return "written value does not read back: " + reread.error() + " in " + again;
    if (!reread->data || !(*reread->data == *wrap->data)) return "written value reads back differently: " + again;
    if (reread->data->data.index() != wrap->data->data.index()) return "written value changes its kind: " + again;
    return check_conversions(*wrap->data);
}

inline std::string check_page_reader(std::string_view text) { return check_failure(read_page_envelope(text)); }

}  // namespace orvan::api::fuzzing
