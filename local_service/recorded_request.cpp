#include "local_service/recorded_request.hpp"

#include <algorithm>

namespace orvan::local_service {

bool same_header_name(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

namespace {

// The target from its path on, and whether the target is an absolute URL
// (whose scheme and authority come first).
struct FromPath {
    std::string_view rest;
    bool absolute;
};

FromPath from_path(std::string_view target) {
    const auto scheme_end = target.starts_with('/') ? std::string_view::npos : target.find("://");
    if (scheme_end == std::string_view::npos) return {target, false};
    const auto path = target.find_first_of("/?", scheme_end + 3);
    return {path == std::string_view::npos ? std::string_view() : target.substr(path), true};
}

}  // namespace

std::string_view RecordedRequest::path() const {
    const auto [rest, absolute] = from_path(target);
    const std::string_view path = rest.substr(0, rest.find('?'));
    return path.empty() && absolute ? "/" : path;
}

std::string_view RecordedRequest::query() const {
    const std::string_view rest = from_path(target).rest;
    const auto mark = rest.find('?');
    return mark == std::string_view::npos ? std::string_view() : rest.substr(mark + 1);
}

std::string RecordedRequest::path_and_query() const {
    std::string out(path());
    if (from_path(target).rest.find('?') != std::string_view::npos) {
        out += '?';
        out += query();
    }
    return out;
}

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& h : headers) {
        if (same_header_name(h.name, name)) return h.value;
    }
    return std::nullopt;
}

std::vector<std::string> RecordedRequest::header_values(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& h : headers) {
        if (same_header_name(h.name, name)) values.push_back(h.value);
    }
    return values;
}

std::size_t RecordedRequest::header_count(std::string_view name) const {
    return static_cast<std::size_t>(
        std::ranges::count_if(headers, [&](const Header& h) { return same_header_name(h.name, name); }));
}

std::vector<std::string> RecordedRequest::header_names() const {
    std::vector<std::string> names;
    names.reserve(headers.size());
    for (const auto& h : headers) names.push_back(h.name);
    return names;
}

}  // namespace orvan::local_service
