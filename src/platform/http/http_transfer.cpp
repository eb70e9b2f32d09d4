/*
 * Carries out one prepared request with a libcurl easy handle, driven through a private multi
 * handle on the calling thread. perform_transfer builds the header list, the Progress record and
 * the easy handle. configure attaches the options and three callbacks, and run polls until curl
 * finishes or `cancelled` turns true. While curl runs, on_header and on_body write into the shared
 * Progress, tracking which response head is current and collecting its body, and on_progress reads
 * the cancel flag. Afterwards the Progress flags and curl's result code together choose the
 * Response, or the Failure and its stage.
 */
#include "platform/http/http_transfer.hpp"

#include <curl/curl.h>

#include <climits>
#include <memory>
#include <string>

#include "platform/http/url.hpp"
#include "platform/text/ascii_case.hpp"

namespace orvan::http {

namespace {

// How long the transfer loop sleeps between looks at `cancelled`.
constexpr int kPollMilliseconds = 50;

// Each deleter passes its handle to the matching libcurl release call, so every early return in
// perform_transfer and run frees what was made.
struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// Global init runs once, on the first call from any thread, because a function-local static is
// initialised exactly once; a failed init is remembered, and every later transfer fails with a
// builder error.
bool curl_ready() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

// Only `text` is lower-cased, so `prefix` must be written in lower case; e.g. "Location: /x"
// matches "location:".
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (orvan::text::ascii_lower(text[i]) != prefix[i]) return false;
    }
    return true;
}

// What the response heads told so far. curl follows a 3xx that carries a
// Location; any other head from 200 up is the final one, and once it is
// complete a failure can only be in the body.
struct Progress {
    // Kept so that on_header can ask curl for the current URL and redirect count when a redirect
    // head ends.
    CURL* easy = nullptr;
    // Read by on_progress; it points at the caller's flag, which outlives the transfer.
    const std::atomic<bool>* cancelled = nullptr;
    // Holds only the body of the latest head; each new status line clears it, so the bodies of
    // redirects and interim responses are dropped.
    std::string body;
    // Set by on_body when the limit would be passed; perform_transfer checks it before any other
    // outcome.
    bool body_too_large = false;
    // True between a status line and the blank line that ends its head; header lines outside a
    // head are ignored.
    bool in_head = false;
    int head_status = 0;
    // Only a Location with a non-blank value counts; a 3xx without one is treated as the final
    // response.
    bool head_has_location = false;
    // Once this is set, on_header ignores every later line, so trailers cannot start a new head.
    bool final_head_complete = false;
    bool last_head_complete = false;  // a head from 200 up ended, and no other began since
    // The last complete head was a 3xx with a Location, so curl goes on to the next URL.
    bool following_redirect = false;
    std::string redirect_source;  // curl's URL of the response that redirected last
    // True when that redirect came from the first URL asked, so that errors can quote the caller's
    // URL as written.
    bool redirect_source_is_original = false;
};

// Reads the three characters after the first space as a decimal status; a line that is too short
// or not numeric gives 0. E.g. "HTTP/1.1 200 OK" has its space at 8, needs at least 12 characters,
// and its digits 2, 0, 0 give 200.
int status_of(std::string_view status_line) {
    // "HTTP/1.1 200 OK"
    const auto space = status_line.find(' ');
    if (space == std::string_view::npos || status_line.size() < space + 4) return 0;
    int status = 0;
    for (std::size_t i = space + 1; i < space + 4; ++i) {
        const char c = status_line[i];
        if (c < '0' || c > '9') return 0;
        status = status * 10 + (c - '0');
    }
    return status;
}

// Returns `length` every time, because any other count would make curl abort the transfer.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& progress = *static_cast<Progress*>(user);
    const std::size_t length = size * count;
    if (progress.final_head_complete) return length;  // trailers after a chunked body
    const std::string_view line(data, length);
    // A status line opens a new head and resets everything the previous head told, including the
    // collected body.
    if (line.starts_with("HTTP/")) {
        progress.in_head = true;
        progress.head_status = status_of(line);
        progress.head_has_location = false;
        progress.last_head_complete = false;
        progress.following_redirect = false;
        progress.body.clear();
        return length;
    }
    if (!progress.in_head) return length;
    if (line == "\r\n" || line == "\n") {
        progress.in_head = false;
        // Interim heads, and heads whose status read as 0, leave last_head_complete false so that
        // the next head is awaited.
        if (progress.head_status < 200) return length;  // an interim 1xx head
        progress.last_head_complete = true;
        // Only a 3xx with a non-blank Location is a redirect. curl's effective URL and redirect
        // count are read here, at the end of that head, before curl follows the Location.
        if (progress.head_status >= 300 && progress.head_status < 400 && progress.head_has_location) {
            progress.following_redirect = true;
            char* url = nullptr;
            long redirects = 0;
            curl_easy_getinfo(progress.easy, CURLINFO_EFFECTIVE_URL, &url);
            curl_easy_getinfo(progress.easy, CURLINFO_REDIRECT_COUNT, &redirects);
            progress.redirect_source = url ? url : "";
            progress.redirect_source_is_original = redirects == 0;
        } else {
            progress.final_head_complete = true;
        }
        return length;
    }
    // substr(9) skips the nine characters of "location:"; a Location holding only blanks or the
    // line break does not count.
    if (starts_with_ignoring_case(line, "location:") &&
        line.substr(9).find_first_not_of(" \t\r\n") != std::string_view::npos) {
        progress.head_has_location = true;
    }
    return length;
}

// Comparing with the room left, rather than adding to the size, cannot overflow, since body.size()
// never exceeds the limit. E.g. with 10 bytes of room, a 20-byte chunk sets body_too_large and
// returns 0, which curl treats as a write error.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& progress = *static_cast<Progress*>(user);
    const std::size_t length = size * count;
    if (length > kMaxResponseBodyBytes - progress.body.size()) {
        progress.body_too_large = true;
        return 0;  // curl ends the transfer
    }
    progress.body.append(data, length);
    return length;
}

// A non-zero return makes curl stop with CURLE_ABORTED_BY_CALLBACK. curl only calls this while
// NOPROGRESS is 0, as configure sets it.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Progress*>(user)->cancelled->load(std::memory_order_relaxed) ? 1 : 0;
}

// curl's spelling of a URL, written the way the rest of the program writes URLs.
std::string normalised(const std::string& curl_url) {
    // When the parse fails, curl's string is returned unchanged.
    auto url = parse_url(curl_url);
    return url ? url->href({.credentials = false}) : curl_url;
}

Failure send_failure(std::string_view url) {
    return Failure{Failure::Stage::Send, "error sending request for url (" + std::string(url) + ")"};
}

// curl_slist_append returns the head of the grown list, so release then reset hands ownership to
// that head without freeing the nodes it still contains. When an append fails, the partial list is
// freed as `list` goes out of scope, and a null list is returned.
HeaderList header_list(const PreparedRequest& request) {
    HeaderList list;
    for (const auto& line : request.header_lines) {
        curl_slist* grown = curl_slist_append(list.get(), line.c_str());
        if (!grown) return nullptr;
        (void)list.release();
        list.reset(grown);
    }
    return list;
}

void set_method_and_body(CURL* easy, const PreparedRequest& request) {
    const std::string& method = request.method;
    // POSTFIELDS does not copy the bytes, so `request` must stay alive until the transfer ends. A
    // method other than POST is sent as a custom request word on top of the POST setup.
    if (request.body) {
        // POST mode, so a 301, 302 or 303 turns a POST into a GET.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body->data());
        if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "POST") {
        // An empty body; without POSTFIELDS curl would read the body from stdin.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{0});
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
    } else if (method == "HEAD") {
        // NOBODY makes curl expect no body after the head.
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
}

void set_tls(CURL* easy, const TransferOptions& options) {
    // CURL_BLOB_COPY makes curl keep its own copy of the bundle, so this local struct may end with
    // the function.
    curl_blob roots{};
    roots.data = const_cast<char*>(options.root_certificates.data());
    roots.len = options.root_certificates.size();
    roots.flags = CURL_BLOB_COPY;
    // One value carries both the lowest and the highest allowed version, OR-ed together.
    const long versions = static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3);

    curl_easy_setopt(easy, CURLOPT_SSLVERSION, versions);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Clearing the file and directory paths leaves the blob as the only source of roots.
    curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &roots);

    // The same rules apply to an HTTPS proxy's own certificate.
    curl_easy_setopt(easy, CURLOPT_PROXY_SSLVERSION, versions);
    curl_easy_setopt(easy, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_PROXY_CAINFO, nullptr);
    curl_easy_setopt(easy, CURLOPT_PROXY_CAPATH, nullptr);
    curl_easy_setopt(easy, CURLOPT_PROXY_CAINFO_BLOB, &roots);
}

void configure(CURL* easy, const PreparedRequest& request, const TransferOptions& options, curl_slist* headers,
               Progress& progress) {
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);  // the URL is normalised already
    // Both lists hold the first URL and every redirect target to HTTP and HTTPS. A redirect
    // elsewhere ends with a refused-protocol code, which perform_transfer reports as a redirect
    // error.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // libcurl needs this when it runs on threads other than the main one.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);

    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);

    // No time limit: 0 would mean curl's 300 s default for connecting.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, 0L);
    // INT_MAX milliseconds, about 24 days, is the longest connect wait this option can hold.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(INT_MAX));

    // A new connection every time and none kept afterwards, so nothing carries over between
    // transfers.
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    // The body is handed over exactly as received, compressed or not.
    curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

    // Always set, so curl's own look-up of the lower-case variables stays off.
    curl_easy_setopt(easy, CURLOPT_PROXY, request.proxy.proxy.c_str());
    curl_easy_setopt(easy, CURLOPT_NOPROXY, request.proxy.no_proxy.c_str());
    // The heads of a proxy's CONNECT answer stay out of on_header, so they cannot be mistaken for
    // the server's head.
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

    // Credentials from the URL go as Basic; a missing password is sent as empty.
    if (request.username) {
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(easy, CURLOPT_USERNAME, request.username->c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, request.password ? request.password->c_str() : "");
    }

    set_tls(easy, options);
    set_method_and_body(easy, request);

    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &progress);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &progress);
    // curl only makes progress callbacks when NOPROGRESS is 0.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &progress);
}

// Runs the transfer, waking at least every kPollMilliseconds so that a
// cancellation ends it promptly even while the server sends nothing.
CURLcode run(CURL* easy, const std::atomic<bool>& cancelled) {
    // A private multi handle is what makes the timed poll possible; failing to build or join it is
    // reported as out of memory.
    MultiHandle multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
    // Kept when the loop ends on cancellation before curl reports DONE.
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    int running = 1;
    while (running > 0 && !cancelled.load(std::memory_order_relaxed)) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        // Waits for socket activity for at most kPollMilliseconds; the wait is skipped once
        // nothing is running.
        if (running > 0 && curl_multi_poll(multi.get(), nullptr, 0, kPollMilliseconds, nullptr) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
    }
    int queued = 0;
    // Drains curl's messages; the DONE message carries the transfer's own result code.
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
        if (message->msg == CURLMSG_DONE) result = message->data.result;
    }
    // The easy handle leaves the multi before the multi is cleaned up at scope end, so each handle
    // can be freed on its own.
    curl_multi_remove_handle(multi.get(), easy);
    return result;
}

}  // namespace

// Chooses the outcome in a fixed order: an over-long body first, then a complete head with
// CURLE_OK, then redirect failures, then a body failure, then a send failure.
std::expected<Response, Failure> perform_transfer(const PreparedRequest& request, const TransferOptions& options,
                                                  const std::atomic<bool>& cancelled) {
    if (!curl_ready()) return std::unexpected(Failure{Failure::Stage::Send, "builder error"});
    // Declared before the handle, so they outlive it.
    HeaderList headers = header_list(request);
    Progress progress;
    EasyHandle easy(curl_easy_init());
    // A null header list while there are lines to add means an append failed.
    if (!easy || (!headers && !request.header_lines.empty())) {
        return std::unexpected(Failure{Failure::Stage::Send, "builder error"});
    }
    progress.easy = easy.get();
    progress.cancelled = &cancelled;
    configure(easy.get(), request, options, headers.get(), progress);
    const CURLcode result = run(easy.get(), cancelled);
    // This is checked first because the 0 returned by on_body makes curl report a write error,
    // which would otherwise read as an ordinary body failure.
    if (progress.body_too_large) {
        return std::unexpected(Failure{Failure::Stage::Body, std::string(kBodyTooLargeText)});
    }

    // curl takes a connection that closes inside the head for a complete
    // response; without the blank line that ends the head, there is none.
    if (result == CURLE_OK && progress.last_head_complete) {
        long status = 0;
        curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
        return Response{.status = static_cast<int>(status), .body = std::move(progress.body)};
    }

    // A refused protocol or a malformed URL counts as a redirect error only while a redirect is
    // being followed.
    const bool redirect_refused = progress.following_redirect &&
                                  (result == CURLE_UNSUPPORTED_PROTOCOL || result == CURLE_URL_MALFORMAT);
    if (result == CURLE_TOO_MANY_REDIRECTS || redirect_refused) {
        // E.g. when the original URL redirects at once, the message quotes the caller's
        // display_url; when a later hop redirects, it quotes curl's URL for that hop, normalised.
        const std::string source =
            progress.redirect_source_is_original ? request.display_url : normalised(progress.redirect_source);
        return std::unexpected(
            Failure{Failure::Stage::Send, "error following redirect for url (" + source + ")"});
    }
    // The final head arrived but the transfer failed after it, so the fault lies in the body.
    if (progress.final_head_complete) {
        return std::unexpected(Failure{Failure::Stage::Body, "error decoding response body"});
    }
    long redirects = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_REDIRECT_COUNT, &redirects);
    // With no redirects, the error quotes the URL as the caller gave it, without credentials;
    // after e.g. two redirects, it quotes the URL curl was trying last.
    if (redirects == 0) return std::unexpected(send_failure(request.display_url));
    char* current = nullptr;
    curl_easy_getinfo(easy.get(), CURLINFO_EFFECTIVE_URL, &current);
    return std::unexpected(send_failure(normalised(current ? current : request.url)));
}

}  // namespace orvan::http
