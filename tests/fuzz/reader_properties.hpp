// What must hold for any input to the envelope readers, checked by the fuzz
// target and by the replay of saved fuzz findings:
// - a failure is a non-empty text ending in " at line N column M";
// - a JSON value read as `data`, written back and read again, is unchanged;
// - the read document holds the same value, or fails with the same text;
// - converting that value to records fails, if at all, with a text without
//   position, and copying, moving and reading from the document agree.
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

template <class T> std::string check_conversion(const json::Value& data, json::View document) {
    const auto copied = convert_data<T>(data);
    json::Value spent = data;
    const auto moved = convert_data<T>(std::move(spent));
    const auto viewed = convert_data<T>(document);
    if (copied.has_value() != moved.has_value()) return "copying and moving conversions disagree";
    if (copied.has_value() != viewed.has_value()) return "conversions from the value and the document disagree";
    if (copied) {
        if (!(*copied == *moved)) return "copying and moving conversions read differently";
        return *copied == *viewed ? std::string() : "conversions from the value and the document read differently";
    }
    if (copied.error().empty()) return "empty conversion error";
    if (copied.error() != moved.error()) return "copying and moving conversions fail differently";
    if (copied.error() != viewed.error()) return "conversions from the value and the document fail differently";
    // A described string may hold anything, " at line " included, but never at the end.
    if (ends_with_position(copied.error())) return "conversion error with position: " + copied.error();
    return {};
}

inline std::string check_conversions(const json::Value& data, json::View document) {
    for (const std::string& broken : {
             check_conversion<StatusView>(data, document), check_conversion<std::vector<AuditEntry>>(data, document),
             check_conversion<UsageView>(data, document), check_conversion<TokenView>(data, document),
             check_conversion<DevicesView>(data, document), check_conversion<SiteOverview>(data, document),
             check_conversion<Health>(data, document), check_conversion<std::vector<json::Value>>(data, document),
             check_conversion<std::string>(data, document),
         }) {
        if (!broken.empty()) return broken;
    }
    return {};
}

// Empty when every property holds, else what broke.
inline std::string check_envelope_reader(std::string_view text) {
    const auto wrap = read_envelope(text);
    const auto document = read_document_envelope(text);
    if (wrap.has_value() != document.has_value()) return "the value and the document readers disagree";
    if (!wrap) {
        if (wrap.error() != document.error()) return "the value and the document readers fail differently";
        return check_failure(wrap);
    }
    if (wrap->data.has_value() != document->data.has_value()) return "the value and the document disagree on data";
    if (!wrap->data) return {};
    if (!(*document->data == *wrap->data)) return "the document holds another value than the value reader";
    std::string again = R"({"code":0,"message":"","data":)";
    write_json_value(again, *wrap->data);
    again.push_back('}');
    const auto reread = read_envelope(again);
    if (!reread) return "written value does not read back: " + reread.error() + " in " + again;
    if (!reread->data || !(*reread->data == *wrap->data)) return "written value reads back differently: " + again;
    if (reread->data->data.index() != wrap->data->data.index()) return "written value changes its kind: " + again;
    return check_conversions(*wrap->data, document->data->root());
}

inline std::string check_page_reader(std::string_view text) { return check_failure(read_page_envelope(text)); }

}  // namespace orvan::api::fuzzing
