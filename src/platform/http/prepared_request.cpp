/*
 * Checks a Request and turns it into the PreparedRequest that perform_transfer runs. The URL is
 * parsed and split into a display form, a wire form and decoded credentials, and the method and
 * header names and values are checked against HTTP token and value rules. The header lines curl
 * will send are then built, and the proxy is chosen from the environment for the URL's scheme.
 * Every refusal is a Send-stage builder error.
 */
#include "platform/http/prepared_request.hpp"

#include <algorithm>

#include "platform/http/url.hpp"
#include "platform/text/ascii_case.hpp"
#include "platform/text/percent_decode.hpp"

namespace orvan::http {

namespace {

bool is_token_char(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // The punctuation that HTTP allows in tokens, which covers field names and methods; letters
    // and digits pass above.
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view text) { return !text.empty() && std::ranges::all_of(text, is_token_char); }

// Tab and every byte from 0x20 up but DEL; so no line break can reach the wire.
bool is_valid_header_value(std::string_view value) {
    return std::ranges::none_of(value, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\t') || byte == 0x7F;
    });
}

bool same_name(std::string_view a, std::string_view b) {
    // ranges::equal also compares lengths, so "Accept" never matches "Accept-Language".
    return std::ranges::equal(
        a, b, [](char x, char y) { return orvan::text::ascii_lower(x) == orvan::text::ascii_lower(y); });
}

bool has_header(const std::vector<Header>& headers, std::string_view name) {
    return std::ranges::any_of(headers, [&](const Header& h) { return same_name(h.name, name); });
}

Failure builder_error() { return Failure{Failure::Stage::Send, "builder error"}; }

}  // namespace

std::expected<PreparedRequest, Failure> prepare_request(Request request) {
    auto url = parse_url(request.url);
    if (!url) return std::unexpected(builder_error());

    // These checks fail before the URL is rendered, so their errors carry no URL.
    if (!is_token(request.method)) return std::unexpected(builder_error());
    for (const auto& header : request.headers) {
        if (!is_token(header.name) || !is_valid_header_value(header.value)) return std::unexpected(builder_error());
    }

    PreparedRequest prepared;
    prepared.display_url = url->href({.credentials = false});
    // The URL is known to parse by now, so this error can name it; any other scheme, or a missing
    // or empty host, is refused.
    if ((url->scheme != "http" && url->scheme != "https") || !url->host || url->host->empty()) {
        return std::unexpected(Failure{Failure::Stage::Send, "builder error for url (" + prepared.display_url + ")"});
    }
    // The wire URL drops the fragment and the credentials. The credentials travel apart, decoded:
    // e.g. the user "a%20b" is sent as the Basic username "a b".
    prepared.url = url->href({.credentials = false, .fragment = false});
    if (!url->username.empty() || !url->password.empty()) {
        prepared.username = text::percent_decode(url->username);
        prepared.password = text::percent_decode(url->password);
    }

    // curl would add its own Accept, a form Content-Type for bodies and
    // "Expect: 100-continue" for large ones; a header with nothing after the
    // colon tells it not to.
    auto& lines = prepared.header_lines;
    if (!has_header(request.headers, "Accept")) lines.emplace_back("Accept: */*");
    for (const auto& header : request.headers) {
        const bool blank = header.value.find_first_not_of(" \t") == std::string::npos;
        // A blank value becomes "Name;", curl's form for sending a header with an empty value;
        // e.g. {"X-Tag", " "} becomes "X-Tag;".
        lines.push_back(blank ? header.name + ";" : header.name + ": " + header.value);
    }
    if (!has_header(request.headers, "Content-Type")) lines.emplace_back("Content-Type:");
    if (!has_header(request.headers, "Expect")) lines.emplace_back("Expect:");

    prepared.method = std::move(request.method);
    prepared.body = std::move(request.body);
    prepared.proxy = proxy_from_environment(url->scheme);
    return prepared;
}

}  // namespace orvan::http
