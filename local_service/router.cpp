/*
 * Maps a request's method and path to a registered operation. Each template is split on "/" once,
 * when it is added; a request path is split the same way and then each segment is percent-decoded,
 * so an encoded slash stays inside its segment. Matching needs equal segment counts and equal
 * literal segments, while a "{}" segment takes the request's segment as an id. Entries are tried
 * in the order they were added; the first whose segments and method both match wins, and a miss
 * tells an unknown path from a wrong method. The same decoding reads query values and finds where
 * the request log must redact.
 */
#include "local_service/router.hpp"

#include <algorithm>

namespace orvan::local_service {

namespace {

constexpr std::string_view kPlaceholder = "{}";

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::vector<std::string> template_segments(std::string_view path) {
    std::vector<std::string> segments;
    // Only one leading slash is dropped, and empty pieces are kept: "/" gives {""}, "/a/" gives
    // {"a", ""} and "a//b" gives {"a", "", "b"}, so a trailing slash changes the segment count and
    // can stop a match.
    if (path.starts_with('/')) path.remove_prefix(1);
    for (;;) {
        const auto slash = path.find('/');
        segments.emplace_back(path.substr(0, slash));
        if (slash == std::string_view::npos) return segments;
        path.remove_prefix(slash + 1);
    }
}

bool segments_match(const std::vector<std::string>& pattern, const std::vector<std::string>& path,
                    std::vector<std::string>& ids) {
    if (pattern.size() != path.size()) return false;
    ids.clear();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == kPlaceholder) {
            ids.push_back(path[i]);
        } else if (pattern[i] != path[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // A "%" needs two more bytes after it: in "%4" at the end, i + 2 equals the size, so the
        // text is refused. Decoded bytes are not scanned again, so "%2541" gives "%41", not "A".
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hex_value(text[i + 1]);
        const int low = hex_value(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

std::optional<std::vector<std::string>> decoded_segments(std::string_view path) {
    std::vector<std::string> segments;
    for (const auto& raw : template_segments(path)) {
        auto decoded = percent_decode(raw);
        if (!decoded) return std::nullopt;
        segments.push_back(std::move(*decoded));
    }
    return segments;
}

std::optional<std::string> query_value(std::string_view query, std::string_view key) {
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const auto equals = pair.find('=');
        // The key is compared as it stands, not decoded, and the first pair whose key matches
        // wins. A pair with no "=" gives the empty value; "+" is kept as it is and is not turned
        // into a space.
        if (pair.substr(0, equals) == key) {
            const std::string_view value = equals == std::string_view::npos ? "" : pair.substr(equals + 1);
            return percent_decode(value).value_or(std::string(value));
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

void Router::add(Operation operation) {
    auto segments = template_segments(operation.path);
    entries_.push_back({std::move(operation), std::move(segments)});
}

std::expected<RouteMatch, RouteMiss> Router::find(std::string_view method, std::string_view path) const {
    const auto segments = decoded_segments(path);
    if (!segments) return std::unexpected(RouteMiss::malformed_path);
    bool path_known = false;
    std::vector<std::string> ids;
    // The same ids vector is passed to each entry; segments_match clears it first, so ids left
    // behind by an entry whose method did not match never reach a later match.
    for (const auto& entry : entries_) {
        if (!segments_match(entry.segments, *segments, ids)) continue;
        if (entry.operation.method == method) return RouteMatch{&entry.operation, std::move(ids)};
        path_known = true;
    }
    return std::unexpected(path_known ? RouteMiss::wrong_method : RouteMiss::unknown_path);
}

std::optional<std::vector<std::size_t>> Router::secret_positions(std::string_view method,
                                                                 std::string_view path) const {
    const auto found = find(method, path);
    // Any miss gives nothing, a wrong method and a malformed path included, so the log treats such
    // a request as one that no operation answers.
    if (!found) return std::nullopt;
    return found->operation->secret_positions;
}

bool Router::has(std::string_view name) const {
    return std::ranges::any_of(entries_, [&](const Entry& entry) { return entry.operation.name == name; });
}

}  // namespace orvan::local_service
