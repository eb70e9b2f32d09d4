#include <fmt/format.h>

#include "api/json/unicode_text.hpp"
#include "model/route.hpp"
#include "model/route_table.hpp"
#include "platform/text/hex_digit.hpp"

namespace orvan {

namespace {

using orvan::text::hex_digit_value;

// "%XX" becomes its byte; anything else stays. Undecodable text stays as typed.
std::string decode_segment(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '%' && i + 2 < raw.size() && hex_digit_value(raw[i + 1]) >= 0 &&
            hex_digit_value(raw[i + 2]) >= 0) {
            out += static_cast<char>(hex_digit_value(raw[i + 1]) * 16 + hex_digit_value(raw[i + 2]));
            i += 2;
        } else {
            out += raw[i];
        }
    }
    if (!api::is_valid_utf8(out)) return std::string(raw);
    return out;
}

std::string join_from(const std::vector<std::string>& segments, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < segments.size(); ++i) {
        if (i > from) out += '/';
        out += segments[i];
    }
    return out;
}

struct Group {
    int first;  // index of the group's first route
    int end;    // one past its last
};

constexpr Group kGroups[] = {
    {Route::Audit, Route::KernelMetrics + 1},    {Route::Providers, Route::Devices + 1},
    {Route::Plans, Route::Tenants + 1},          {Route::SitePages, Route::SiteOverviewPage + 1},
    {Route::Settings, Route::HealthPage + 1},
};

}  // namespace

std::expected<Route, RouteNoMatch> Route::parse(std::string_view text) {
    std::string_view rest = text.substr(0, text.find('#'));
    std::string_view path = rest.substr(0, rest.find('?'));
    if (path.empty() || path.front() != '/') return std::unexpected(RouteNoMatch{});
    if (path.back() == '/') path.remove_suffix(1);

    std::vector<std::string> segments;
    if (!path.empty()) {
        std::string_view tail = path.substr(1);
        for (;;) {
            auto slash = tail.find('/');
            segments.push_back(decode_segment(tail.substr(0, slash)));
            if (slash == std::string_view::npos) break;
            tail.remove_prefix(slash + 1);
        }
    }

    RouteNoMatch failed;
    auto record = [&](int route, RouteMismatch::Kind kind, int segment, std::string found) {
        failed.attempts.push_back({Route::from_index(route), kind, segment, std::move(found)});
    };

    if (segments.empty()) return Route::Dashboard;
    record(Route::Dashboard, RouteMismatch::Kind::ExtraSegments, 0, join_from(segments, 0));

    if (segments[0] == "login") {
        if (segments.size() == 1) return Route::Login;
        record(Route::Login, RouteMismatch::Kind::ExtraSegments, 0, join_from(segments, 1));
    } else {
        record(Route::Login, RouteMismatch::Kind::StaticSegment, 1, segments[0]);
    }

    for (const Group& group : kGroups) {
        const auto& head = route_table::kEntries[static_cast<std::size_t>(group.first)];
        if (segments[0] != head.first) {
            record(group.first, RouteMismatch::Kind::StaticSegment, 1, segments[0]);
            continue;
        }
        if (segments.size() < 2) continue;
        for (int r = group.first; r < group.end; ++r) {
            const auto& e = route_table::kEntries[static_cast<std::size_t>(r)];
            if (segments[1] != e.second) {
                record(r, RouteMismatch::Kind::StaticSegment, 2, segments[1]);
            } else if (segments.size() == 2) {
                return Route::from_index(r);
            } else {
                record(r, RouteMismatch::Kind::ExtraSegments, 0, join_from(segments, 2));
            }
        }
    }
    return std::unexpected(std::move(failed));
}

std::string RouteMismatch::to_string() const {
    const auto& e = route_table::entry(route);
    std::string out = fmt::format("Route '{}' ('{}') did not match:\n", e.name, route.to_path());
    if (kind == Kind::ExtraSegments) {
        out += fmt::format("Found additional trailing segments: {}", text);
    } else {
        out += fmt::format("Static segment '{}' did not match instead found '{}'",
                           segment == 1 ? e.first : e.second, text);
    }
    return out;
}

std::string RouteNoMatch::to_string() const {
    std::string out = "Route did not match:\nAttempted Matches:\n";
    int number = 1;
    for (const auto& attempt : attempts) {
        out += fmt::format("{}) {}\n", number++, attempt.to_string());
    }
    return out;
}

}  // namespace orvan
