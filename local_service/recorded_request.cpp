#include "local_service/recorded_request.hpp"

#include <algorithm>

namespace orvan::local_service {

bool same_header_name(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

std::string_view RecordedRequest::path() const {
    const std::string_view whole(target);
    return whole.substr(0, whole.find('?'));
}

std::string_view RecordedRequest::query() const {
    const std::string_view whole(target);
    const auto mark = whole.find('?');
    return mark == std::string_view::npos ? std::string_view() : whole.substr(mark + 1);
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
