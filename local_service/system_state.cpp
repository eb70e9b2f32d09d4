/*
 * Converts setting text into typed Json values and renders settings and releases as Json.
 * setting_value picks a parser by SettingType; the numeric types go through whole_number, which on
 * any refusal returns the caller's description of what the type accepts as the error text.
 * settings_json and to_json only read the state.
 */
#include "local_service/system_state.hpp"

#include <charconv>

namespace orvan::local_service::system {

namespace {

// The whole text as a number of type T, nothing before or after it.
template <class Number>
std::expected<Json, std::string> whole_number(std::string_view text, std::string_view takes) {
    Number value{};
    // from_chars skips no leading whitespace and takes no leading plus sign, and for unsigned
    // types it takes no minus sign.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text: "120abc" parses 120 but stops at 'a', so it is refused;
    // "4294967296" for unsigned_32 is out of range and refused too.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::unexpected(std::string(takes));
    }
    return Json(value);
}

}  // namespace

std::expected<Json, std::string> setting_value(SettingType type, std::string_view text) {
    switch (type) {
        case SettingType::text:
            return Json(std::string(text));
        case SettingType::boolean:
            // Only the exact lowercase words count; "True" or "1" is refused.
            if (text == "true" || text == "false") return Json(text == "true");
            return std::unexpected(std::string("true or false"));
        case SettingType::unsigned_32:
            return whole_number<std::uint32_t>(text, "a whole number from 0 to 4294967295");
        case SettingType::signed_64:
            return whole_number<std::int64_t>(
                text, "a whole number from -9223372036854775808 to 9223372036854775807");
        case SettingType::size:
            return whole_number<std::uint64_t>(text, "a whole number from 0 to 18446744073709551615");
    }
    // Reached only for a value outside the five enumerators.
    return std::unexpected(std::string("nothing"));
}

Json settings_json(const SystemState& state) {
    Json view = Json::object();
    Json settable = Json::array();
    for (const auto& setting : state.settings) {
        // A repeated key keeps the later value but is listed in settable each time; a setting
        // keyed settable is overwritten by the list below.
        view[setting.key] = setting.value;
        if (setting.settable) settable.push_back(setting.key);
    }
    view["settable"] = std::move(settable);
    return view;
}

Json to_json(const ReleaseRecord& release) {
    return Json{{"version", release.version},
                {"platform", release.platform},
                {"url", release.url},
                {"size_bytes", release.size_bytes},
                {"sha256", release.sha256},
                {"notes", release.notes},
                {"at_ms", release.at_ms},
                {"current", release.current}};
}

}  // namespace orvan::local_service::system
