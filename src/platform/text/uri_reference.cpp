/*
 * Resolves a reference against an http or https base. It splits both strings into scheme,
 * authority, path, query and fragment, then builds the target from the reference's parts where
 * they are present and from the base's parts otherwise. Paths taken from the reference pass
 * through dot-segment removal, while an empty reference path keeps the base path as it is. The
 * views that split() returns point into the caller's strings, so a Parts value is valid only while
 * those strings are.
 */
#include "platform/text/uri_reference.hpp"

#include <algorithm>

#include "platform/text/ascii_case.hpp"

namespace orvan::text {
namespace {

// The five parts of a reference; a part that is absent differs from one
// that is present and empty ("x?" has an empty query).
struct Parts {
    std::optional<std::string_view> scheme;
    std::optional<std::string_view> authority;
    std::string_view path;
    std::optional<std::string_view> query;
    std::optional<std::string_view> fragment;
};

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ): a colon after anything else
// belongs to a relative path, as browsers read it.
bool is_scheme(std::string_view name) {
    if (name.empty() || !is_alpha(name.front())) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return is_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
}

Parts split(std::string_view rest) {
    Parts parts;
    // A colon ends the scheme only when it comes before any "/", "?" or "#", and only when the
    // name before it is a valid scheme: "a/b:c" and "1x:y" are read as paths.
    const std::size_t colon = rest.find_first_of(":/?#");
    if (colon != std::string_view::npos && rest[colon] == ':' && is_scheme(rest.substr(0, colon))) {
        parts.scheme = rest.substr(0, colon);
        rest.remove_prefix(colon + 1);
    }
    // The authority runs to the next "/", "?" or "#", or to the end: "//host" gives the authority
    // "host" and an empty path.
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t end = std::min(rest.find_first_of("/?#"), rest.size());
        parts.authority = rest.substr(0, end);
        rest.remove_prefix(end);
    }
    // The fragment is cut off first, so a "?" after "#" stays in the fragment: "p#a?b" has the
    // fragment "a?b" and no query.
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        parts.fragment = rest.substr(hash + 1);
        rest = rest.substr(0, hash);
    }
    if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
        parts.query = rest.substr(question + 1);
        rest = rest.substr(0, question);
    }
    parts.path = rest;
    return parts;
}

bool is_web_base(const Parts& base) {
    if (!base.scheme || !base.authority || base.authority->empty()) return false;
    const std::string scheme = ascii_lower(*base.scheme);
    return scheme == "http" || scheme == "https";
}

// Erases from the last slash, that slash included: "/a/b" becomes "/a", and an output with no
// slash becomes empty.
void drop_last_segment(std::string& output) {
    const std::size_t slash = output.rfind('/');
    output.erase(slash == std::string::npos ? 0 : slash);
}

// Section 5.2.4, step by step.
std::string remove_dot_segments(std::string_view input) {
    std::string output;
    while (!input.empty()) {
        if (input.starts_with("../")) {
            input.remove_prefix(3);
        } else if (input.starts_with("./")) {
            input.remove_prefix(2);
        } else if (input.starts_with("/./")) {
            // Drops "/." and keeps the slash: "/./x" continues as "/x".
            input.remove_prefix(2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.starts_with("/../")) {
            // "/../x" continues as "/x" after the last output segment is dropped.
            input.remove_prefix(3);
            drop_last_segment(output);
        } else if (input == "/..") {
            input = "/";
            drop_last_segment(output);
        } else if (input == "." || input == "..") {
            input = {};
        } else {
            // Moves the first segment, with its leading slash but not the next one. For example,
            // "/a/b/../c" gives "/a", then "/a/b", and then the ".." step cuts it back to "/a", so
            // the result is "/a/c".
            const std::size_t end = std::min(input.find('/', input.front() == '/' ? 1 : 0), input.size());
            output.append(input.substr(0, end));
            input.remove_prefix(end);
        }
    }
    return output;
}

// Section 5.2.3.
std::string merge(const Parts& base, std::string_view path) {
    if (base.authority && base.path.empty()) return "/" + std::string(path);
    const std::size_t slash = base.path.rfind('/');
    // A base path without any slash contributes nothing, and the reference path is used alone.
    if (slash == std::string_view::npos) return std::string(path);
    return std::string(base.path.substr(0, slash + 1)) + std::string(path);
}

}  // namespace

std::optional<std::string> resolve_reference(std::string_view base_text, std::string_view reference) {
    const Parts ref = split(reference);
    if (ref.scheme) return std::string(reference);
    const Parts base = split(base_text);
    if (!is_web_base(base)) return std::nullopt;

    // Section 5.2.2, for a reference without a scheme.
    std::string_view authority = *base.authority;
    std::string path;
    std::optional<std::string_view> query = ref.query;
    // A reference that starts with "//" replaces the authority but keeps the base's scheme.
    if (ref.authority) {
        authority = *ref.authority;
        path = remove_dot_segments(ref.path);
    } else if (ref.path.empty()) {
        path = base.path;
        if (!query) query = base.query;
    } else if (ref.path.starts_with('/')) {
        path = remove_dot_segments(ref.path);
    } else {
        path = remove_dot_segments(merge(base, ref.path));
    }

    // Section 5.3.
    std::string target;
    target.reserve(base_text.size() + reference.size());
    // The scheme keeps the base's spelling: only the copy made in is_web_base is lowered.
    target.append(*base.scheme).append("://").append(authority).append(path);
    if (query) target.append("?").append(*query);
    if (ref.fragment) target.append("#").append(*ref.fragment);
    return target;
}

}  // namespace orvan::text
