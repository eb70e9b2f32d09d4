/*
 * Splits a request target into path and query, accepting origin form or an absolute http URL, and
 * finds header fields by name without regard to ASCII case.
 */
#include "local_service/recorded_request.hpp"

#include <algorithm>

namespace orvan::local_service {

bool same_header_name(std::string_view a, std::string_view b) {
    // Only ASCII letters are folded, so bytes from 0x80 compare as they are; names of different
    // lengths never match.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

std::optional<std::string_view> origin_form_of(std::string_view target) {
    if (target.starts_with('/')) return target;
    constexpr std::string_view scheme = "http://";
    if (target.size() <= scheme.size() || !same_header_name(target.substr(0, scheme.size()), scheme)) {
        return std::nullopt;
    }
    const std::string_view authority_on = target.substr(scheme.size());
    const auto path = authority_on.find_first_of("/?");
    if (path == 0) return std::nullopt;  // no authority
    return path == std::string_view::npos ? std::string_view() : authority_on.substr(path);
}

std::string_view RecordedRequest::path() const {
    const auto served = origin_form_of(target);
    // A target in neither form is split as it stands, so "*" gives the path "*".
    const std::string_view rest = served.value_or(target);
    const std::string_view path = rest.substr(0, rest.find('?'));
    return served && path.empty() ? "/" : path;  // an absolute URL without a path
}

std::string_view RecordedRequest::query() const {
    const std::string_view rest = origin_form_of(target).value_or(target);
    const auto mark = rest.find('?');
    return mark == std::string_view::npos ? std::string_view() : rest.substr(mark + 1);
}

std::string RecordedRequest::path_and_query() const {
    std::string out(path());
    // Tests for the mark itself, so "/x?" keeps its "?" though the query is empty.
    if (origin_form_of(target).value_or(target).find('?') != std::string_view::npos) {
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
