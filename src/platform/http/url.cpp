/*
 * Parses an absolute URL with a state machine. parse_url rejects invalid UTF-8 and strips spaces
 * and controls, then a Parser walks the cleaned text once; each state reads one character (or kEnd
 * past the end) and picks the next state. A state can move pointer_ back so the next state rereads
 * a character, or forward to skip one it already looked at through remaining(). Hosts go through
 * parse_host and the other parts through percent_encode_append, filling a Url that href writes
 * back out.
 */
#include "platform/http/url.hpp"

#include <array>
#include <utility>

#include "platform/http/url_host.hpp"
#include "platform/http/url_percent_encoding.hpp"
#include "platform/text/ascii_case.hpp"
#include "platform/text/utf8.hpp"

namespace orvan::http {

namespace {

// What at() returns past the end, so the states get a final call in which to flush their buffer.
constexpr int kEnd = -1;

struct SpecialScheme {
    std::string_view name;
    std::optional<std::uint16_t> default_port;
};

// Schemes with hosts, default ports and backslashes read as slashes; file has nullopt, which
// compares unequal to every port number.
constexpr std::array<SpecialScheme, 6> kSpecialSchemes{{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

const SpecialScheme* find_special(std::string_view scheme) {
    for (const auto& special : kSpecialSchemes) {
        if (special.name == scheme) return &special;
    }
    return nullptr;
}

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

using orvan::text::ascii_lower;

// Compares ASCII letters case-insensitively, so an encoded dot matches as both %2e and %2E.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

bool is_single_dot_segment(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }

// A dot may be written percent-encoded on either side, as in ".%2E".
bool is_double_dot_segment(std::string_view s) {
    return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
           equals_ignoring_case(s, "%2e%2e");
}

// "C:" or "C|".
bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

// Only the ':' form, the one already stored in the path; shorten_path uses it to keep a drive
// letter from being popped.
bool is_normalized_windows_drive_letter(std::string_view s) {
    return is_windows_drive_letter(s) && s[1] == ':';
}

// One state per kind of step; step() dispatches on it.
enum class State {
    SchemeStart,
    Scheme,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    PathOrAuthority,
    Authority,
    Host,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
};

// Leading and trailing C0 controls and spaces go; tabs and newlines anywhere go.
std::string clean_input(std::string_view input) {
    std::size_t first = 0;
    std::size_t last = input.size();
    while (first < last && static_cast<unsigned char>(input[first]) <= 0x20) ++first;
    while (last > first && static_cast<unsigned char>(input[last - 1]) <= 0x20) --last;
    std::string out;
    out.reserve(last - first);
    // Spaces and other control bytes inside the text stay here; the state that reads them decides
    // what happens to them.
    for (std::size_t i = first; i < last; ++i) {
        if (input[i] != '\t' && input[i] != '\n' && input[i] != '\r') out.push_back(input[i]);
    }
    return out;
}

// Holds the cleaned input, the current position and a buffer that the states fill and then hand
// on. Flags carry the userinfo and IPv6 bracket state across calls. It starts in SchemeStart with
// an empty Url, and run() is meant to be called once.
class Parser {
public:
    explicit Parser(std::string input) : input_(std::move(input)) {}

    // Calls step at every position including one past the end. If a state steps back at the end,
    // the increment brings the pointer back to input_.size(), so kEnd can pass through several
    // states, for example Host then PathStart then Path. The first failure text ends the parse.
    std::expected<Url, std::string> run() {
        for (pointer_ = 0;; ++pointer_) {
            if (auto failure = step(at(pointer_))) return std::unexpected(*failure);
            if (pointer_ >= static_cast<long>(input_.size())) break;
        }
        return std::move(url_);
    }

private:
    using Failure = std::optional<std::string>;

    // Bytes come back as 0..255, so a UTF-8 byte never equals kEnd.
    int at(long i) const {
        return i >= 0 && i < static_cast<long>(input_.size()) ? static_cast<unsigned char>(input_[static_cast<std::size_t>(i)])
                                                              : kEnd;
    }
    // The characters after the current one.
    std::string_view remaining() const {
        const auto next = static_cast<std::size_t>(pointer_ + 1);
        return next < input_.size() ? std::string_view(input_).substr(next) : std::string_view();
    }
    bool special() const { return special_ != nullptr; }
    // A backslash counts as a slash only in special schemes.
    bool is_slash(int c) const { return c == '/' || (special() && c == '\\'); }

    Failure step(int c) {
        switch (state_) {
            case State::SchemeStart: return scheme_start(c);
            case State::Scheme: return scheme(c);
            case State::SpecialAuthoritySlashes: return special_authority_slashes(c);
            case State::SpecialAuthorityIgnoreSlashes: return special_authority_ignore_slashes(c);
            case State::PathOrAuthority: return path_or_authority(c);
            case State::Authority: return authority(c);
            case State::Host: return host(c);
            case State::Port: return port(c);
            case State::File: return file(c);
            case State::FileSlash: return file_slash(c);
            case State::FileHost: return file_host(c);
            case State::PathStart: return path_start(c);
            case State::Path: return path(c);
            case State::OpaquePath: return opaque_path(c);
            case State::Query: return query(c);
            case State::Fragment: return fragment(c);
        }
        return std::nullopt;
    }

    Failure scheme_start(int c) {
        // Without a leading letter there is no scheme, and relative input cannot be resolved here.
        if (!is_alpha(c)) return "missing scheme";
        buffer_.push_back(ascii_lower(static_cast<char>(c)));
        state_ = State::Scheme;
        return std::nullopt;
    }

    Failure scheme(int c) {
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
            buffer_.push_back(ascii_lower(static_cast<char>(c)));
            return std::nullopt;
        }
        // Any other character, or the end of input, before a ':' means there is no scheme.
        if (c != ':') return "missing scheme";
        url_.scheme = std::exchange(buffer_, {});
        special_ = find_special(url_.scheme);
        if (url_.scheme == "file") {
            state_ = State::File;
        } else if (special()) {
            state_ = State::SpecialAuthoritySlashes;
        } else if (remaining().starts_with('/')) {
            state_ = State::PathOrAuthority;
            ++pointer_;
        } else {
            // Any other text after ':' becomes one opaque path, as in "mailto:x".
            url_.has_opaque_path = true;
            state_ = State::OpaquePath;
        }
        return std::nullopt;
    }

    // Accepts "//" by skipping the second slash; otherwise the character is reread. Either way the
    // next state skips any run of slashes and backslashes, so "http:/x" still reaches the
    // authority.
    Failure special_authority_slashes(int c) {
        state_ = State::SpecialAuthorityIgnoreSlashes;
        if (c == '/' && remaining().starts_with('/')) {
            ++pointer_;
        } else {
            --pointer_;
        }
        return std::nullopt;
    }

    Failure special_authority_ignore_slashes(int c) {
        if (c != '/' && c != '\\') {
            state_ = State::Authority;
            --pointer_;
        }
        return std::nullopt;
    }

    Failure path_or_authority(int c) {
        if (c == '/') {
            state_ = State::Authority;
        } else {
            state_ = State::Path;
            --pointer_;
        }
        return std::nullopt;
    }

    // Buffers the authority. At each '@' the buffer so far becomes userinfo: the first ':'
    // switches from username to password, and from a second '@' on, the buffer is prefixed with
    // "%40" so the earlier '@' stays part of the userinfo.
    Failure authority(int c) {
        if (c == '@') {
            if (at_sign_seen_) buffer_.insert(0, "%40");
            at_sign_seen_ = true;
            for (char b : buffer_) {
                if (b == ':' && !password_token_seen_) {
                    password_token_seen_ = true;
                    continue;
                }
                percent_encode_append(password_token_seen_ ? url_.password : url_.username, std::string_view(&b, 1),
                                      EncodeSet::Userinfo);
            }
            buffer_.clear();
        } else if (c == kEnd || is_slash(c) || c == '?' || c == '#') {
            // "user@" with nothing after it has no host.
            if (at_sign_seen_ && buffer_.empty()) return "missing host";
            // Rewinds to the start of the host so the Host state rereads it without the userinfo.
            // For "u@h/" the buffer is "h", the pointer goes back two to the '@', and the loop's
            // increment lands on 'h'.
            pointer_ -= static_cast<long>(buffer_.size()) + 1;
            buffer_.clear();
            state_ = State::Host;
        } else {
            buffer_.push_back(static_cast<char>(c));
        }
        return std::nullopt;
    }

    Failure host(int c) {
        // Inside "[...]" colons belong to the IPv6 address; outside, ':' ends the host and starts
        // the port.
        if (c == ':' && !inside_brackets_) {
            if (buffer_.empty()) return "missing host";
            if (auto failure = take_host()) return failure;
            state_ = State::Port;
        } else if (c == kEnd || is_slash(c) || c == '?' || c == '#') {
            --pointer_;
            if (special() && buffer_.empty()) return "missing host";
            if (auto failure = take_host()) return failure;
            state_ = State::PathStart;
        } else {
            if (c == '[') inside_brackets_ = true;
            if (c == ']') inside_brackets_ = false;
            buffer_.push_back(static_cast<char>(c));
        }
        return std::nullopt;
    }

    Failure take_host() {
        // Non-special schemes get an opaque host, special ones a domain or IP address; a rejected
        // host fails the whole parse.
        auto parsed = parse_host(buffer_, !special());
        if (!parsed) return "invalid host";
        url_.host = std::move(*parsed);
        buffer_.clear();
        return std::nullopt;
    }

    Failure port(int c) {
        if (is_digit(c)) {
            buffer_.push_back(static_cast<char>(c));
            return std::nullopt;
        }
        // A non-digit that is not a delimiter, as in "h:8a", is an error.
        if (c != kEnd && !is_slash(c) && c != '?' && c != '#') return "invalid port";
        if (!buffer_.empty()) {
            unsigned long value = 0;
            for (char d : buffer_) {
                value = value * 10 + static_cast<unsigned long>(d - '0');
                if (value > 65535) return "invalid port";
            }
            const auto number = static_cast<std::uint16_t>(value);
            if (special() && special_->default_port == number) {
                url_.port.reset();
            } else {
                url_.port = number;
            }
            buffer_.clear();
        }
        state_ = State::PathStart;
        --pointer_;
        return std::nullopt;
    }

    Failure file(int c) {
        // A file URL always gets a host, empty unless file_host finds one; without a slash the
        // rest is read as the path.
        url_.host = "";
        if (c == '/' || c == '\\') {
            state_ = State::FileSlash;
        } else {
            state_ = State::Path;
            --pointer_;
        }
        return std::nullopt;
    }

    Failure file_slash(int c) {
        if (c == '/' || c == '\\') {
            state_ = State::FileHost;
        } else {
            state_ = State::Path;
            --pointer_;
        }
        return std::nullopt;
    }

    Failure file_host(int c) {
        if (c != kEnd && c != '/' && c != '\\' && c != '?' && c != '#') {
            buffer_.push_back(static_cast<char>(c));
            return std::nullopt;
        }
        --pointer_;
        if (is_windows_drive_letter(buffer_)) {
            // "file://C:/x" is a drive letter, not a host; the path state takes the buffer.
            state_ = State::Path;
            return std::nullopt;
        }
        if (buffer_.empty()) {
            url_.host = "";
        } else {
            if (auto failure = take_host()) return failure;
            if (url_.host == "localhost") url_.host = "";
        }
        state_ = State::PathStart;
        return std::nullopt;
    }

    Failure path_start(int c) {
        if (special()) {
            state_ = State::Path;
            if (c != '/' && c != '\\') --pointer_;
        } else if (c == '?') {
            url_.query = "";
            state_ = State::Query;
        } else if (c == '#') {
            url_.fragment = "";
            state_ = State::Fragment;
        } else if (c != kEnd) {
            state_ = State::Path;
            if (c != '/') --pointer_;
        }
        return std::nullopt;
    }

    void shorten_path() {
        auto& path = url_.path;
        if (url_.scheme == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) return;
        if (!path.empty()) path.pop_back();
    }

    // Each delimiter ends one segment. ".." pops the last segment and "." adds none, but when
    // either one ends the path instead of preceding a slash, an empty segment is added. So
    // "/a/b/.." and "/a/." both give "/a/".
    Failure path(int c) {
        if (c == kEnd || is_slash(c) || c == '?' || c == '#') {
            const bool slash = is_slash(c);
            if (is_double_dot_segment(buffer_)) {
                shorten_path();
                if (!slash) url_.path.emplace_back();
            } else if (is_single_dot_segment(buffer_)) {
                if (!slash) url_.path.emplace_back();
            } else {
                // A drive letter as the first segment of a file path is stored with ':', so "C|"
                // becomes "C:".
                if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) buffer_[1] = ':';
                url_.path.push_back(buffer_);
            }
            buffer_.clear();
            if (c == '?') {
                url_.query = "";
                state_ = State::Query;
            } else if (c == '#') {
                url_.fragment = "";
                state_ = State::Fragment;
            }
        } else {
            const char byte = static_cast<char>(c);
            percent_encode_append(buffer_, std::string_view(&byte, 1), EncodeSet::Path);
        }
        return std::nullopt;
    }

    // '?' and '#' end the opaque path; it is not split into segments and has no dot handling.
    Failure opaque_path(int c) {
        if (c == '?') {
            url_.query = "";
            state_ = State::Query;
        } else if (c == '#') {
            url_.fragment = "";
            state_ = State::Fragment;
        } else if (c != kEnd) {
            const char byte = static_cast<char>(c);
            percent_encode_append(url_.opaque_path, std::string_view(&byte, 1), EncodeSet::C0Control);
        }
        return std::nullopt;
    }

    // The query is buffered raw and encoded in one pass at '#' or the end, with the stricter set
    // for special schemes.
    Failure query(int c) {
        if (c == '#' || c == kEnd) {
            percent_encode_append(*url_.query, buffer_, special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
            buffer_.clear();
            if (c == '#') {
                url_.fragment = "";
                state_ = State::Fragment;
            }
        } else {
            buffer_.push_back(static_cast<char>(c));
        }
        return std::nullopt;
    }

    // Every later byte belongs to the fragment, including further '#' characters, since this state
    // never changes.
    Failure fragment(int c) {
        if (c != kEnd) {
            const char byte = static_cast<char>(c);
            percent_encode_append(*url_.fragment, std::string_view(&byte, 1), EncodeSet::Fragment);
        }
        return std::nullopt;
    }

    std::string input_;
    long pointer_ = 0;
    State state_ = State::SchemeStart;
    std::string buffer_;
    // Set once an '@' was consumed in the authority, so an empty host after it is an error and a
    // second '@' is kept as "%40".
    bool at_sign_seen_ = false;
    // True between '[' and ']' in the host, so colons there are not read as a port.
    bool inside_brackets_ = false;
    // Set after the first ':' of the userinfo; later bytes go to the password, including later
    // colons, which are encoded.
    bool password_token_seen_ = false;
    const SpecialScheme* special_ = nullptr;
    Url url_;
};

}  // namespace

// Writes the scheme, then "//" and the authority only when there is a host, then the path, query
// and fragment. Parts can leave out the credentials or the fragment, as PreparedRequest's url and
// display_url need.
std::string Url::href(Parts parts) const {
    std::string out = scheme + ":";
    if (host) {
        out += "//";
        // An empty username and password write no '@'.
        if (parts.credentials && (!username.empty() || !password.empty())) {
            out += username;
            if (!password.empty()) out += ":" + password;
            out += "@";
        }
        out += *host;
        if (port) out += ":" + std::to_string(*port);
    }
    if (has_opaque_path) {
        out += opaque_path;
    } else {
        // Keeps "/.//x" from reading back as a host.
        if (!host && path.size() > 1 && path[0].empty()) out += "/.";
        for (const auto& segment : path) out += "/" + segment;
    }
    if (query) out += "?" + *query;
    if (parts.fragment && fragment) out += "#" + *fragment;
    return out;
}

// Invalid UTF-8 is rejected before cleaning, so the states only ever see valid byte sequences.
std::expected<Url, std::string> parse_url(std::string_view input) {
    if (!text::is_valid_utf8(input)) return std::unexpected("not UTF-8");
    return Parser(clean_input(input)).run();
}

}  // namespace orvan::http
