/*
 * Parses a URL path into a Route and describes failed parses. Route::parse drops any fragment and
 * query and splits the path into percent-decoded segments. It then tries the route table's areas
 * in table order and returns the first exact match. Otherwise it returns a RouteNoMatch that lists
 * each recorded miss in the order tried, and the to_string methods turn those misses into numbered
 * text.
 */
#include <fmt/format.h>

#include "model/route.hpp"
#include "model/route_table.hpp"
#include "platform/text/percent_decode.hpp"
#include "platform/text/utf8.hpp"

namespace orvan {

namespace {

// Undecodable text stays as typed.
std::string decode_segment(std::string_view raw) {
    std::string decoded = text::percent_decode(raw);
    // A decode that yields invalid UTF-8, such as "%FF", keeps the raw segment.
    if (!text::is_valid_utf8(decoded)) return std::string(raw);
    return decoded;
}

std::string join_from(const std::vector<std::string>& segments, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < segments.size(); ++i) {
        if (i > from) out += '/';
        out += segments[i];
    }
    return out;
}

}  // namespace

std::expected<Route, RouteNoMatch> Route::parse(std::string_view text) {
    // The fragment is cut first, so a '?' inside it is not taken as a query:
    // "/kernel/audit?x=1#a?b" leaves "/kernel/audit".
    std::string_view rest = text.substr(0, text.find('#'));
    std::string_view path = rest.substr(0, rest.find('?'));
    // Relative or empty input fails with no attempts recorded.
    if (path.empty() || path.front() != '/') return std::unexpected(RouteNoMatch{});
    // One trailing slash is ignored, and "/" becomes empty, which gives no segments.
    if (path.back() == '/') path.remove_suffix(1);

    std::vector<std::string> segments;
    if (!path.empty()) {
        std::string_view tail = path.substr(1);
        for (;;) {
            auto slash = tail.find('/');
            // Empty segments are kept, so "/kernel//audit" has three segments and matches nothing.
            segments.push_back(decode_segment(tail.substr(0, slash)));
            if (slash == std::string_view::npos) break;
            tail.remove_prefix(slash + 1);
        }
    }

    RouteNoMatch failed;
    auto record = [&](int route, RouteMismatch::Kind kind, int segment, std::string found) {
        failed.attempts.push_back({Route::from_index(route), kind, segment, std::move(found)});
    };

    // Areas in table order. A group whose first segment differs records only
    // its first route; one whose first segment comes without a second records
    // nothing.
    for (const route_table::Area& area : route_table::kAreas) {
        const auto& head = route_table::kEntries[static_cast<std::size_t>(area.first)];
        if (head.static_segments() == 0) {  // "/", always the first area
            // An empty path always returns here, so later areas can read segments[0]; the table's
            // static_assert keeps "/" as the first route.
            if (segments.empty()) return Route::from_index(area.first);
            record(area.first, RouteMismatch::Kind::ExtraSegments, 0, join_from(segments, 0));
            continue;
        }
        if (segments[0] != area.segment) {
            record(area.first, RouteMismatch::Kind::StaticSegment, 1, segments[0]);
            continue;
        }
        if (head.static_segments() == 1) {  // alone in its area
            if (segments.size() == 1) return Route::from_index(area.first);
            record(area.first, RouteMismatch::Kind::ExtraSegments, 0, join_from(segments, 1));
            continue;
        }
        // A group path with no second segment, such as "/kernel", records nothing for this area.
        if (segments.size() < 2) continue;
        for (int r = area.first; r < area.end; ++r) {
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
    // For "/kernel" this holds six misses: Dashboard's extra segment "kernel", then a
    // first-segment miss for Login and for the first route of each of the four other groups.
    return std::unexpected(std::move(failed));
}

std::string RouteMismatch::to_string() const {
    const auto& e = route_table::entry(route);
    std::string out = fmt::format("Route '{}' ('{}') did not match:\n", e.name, route.to_path());
    if (kind == Kind::ExtraSegments) {
        out += fmt::format("Found additional trailing segments: {}", text);
    } else {
        // Segment 1 reports the route's first static segment; any other number reports its second.
        out += fmt::format("Static segment '{}' did not match instead found '{}'",
                           segment == 1 ? e.first : e.second, text);
    }
    return out;
}

std::string RouteNoMatch::to_string() const {
    std::string out = "Route did not match:\nAttempted Matches:\n";
    int number = 1;
    for (const auto& attempt : attempts) {
        // Attempts are numbered from 1, in the order they were tried.
        out += fmt::format("{}) {}\n", number++, attempt.to_string());
    }
    return out;
}

}  // namespace orvan
