#include "local_service/request_log.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "local_service/answer.hpp"
#include "local_service/limits.hpp"
#include "local_service/router.hpp"

namespace orvan::local_service {

namespace {

constexpr std::string_view kRedacted = R"("[redacted]")";
constexpr std::array<std::string_view, 3> kSecretNames = {"password", "api_key", "token"};

// In any letter case (compared as header names are): a client that wrote
// "Password" meant a secret too.
bool secret_name(std::string_view name) {
    return std::ranges::any_of(kSecretNames, [&](std::string_view secret) { return same_header_name(name, secret); });
}

std::string array_length(std::size_t elements) {
    return "\"[array of " + std::to_string(elements) + (elements == 1 ? " element]\"" : " elements]\"");
}

// Writes the JSON that the parser reports, event by event, with the secrets
// replaced; no tree is built, so a body costs its text once more at most.
// Gives up (the parse fails) past kBodyNesting levels.
class RedactingWriter {
public:
    explicit RedactingWriter(const SecretPositions& secret_positions) : secret_positions_(secret_positions) {}

    bool null() { return scalar("null"); }
    bool boolean(bool value) { return scalar(value ? "true" : "false"); }
    bool number_integer(std::int64_t value) { return scalar(std::to_string(value)); }
    bool number_unsigned(std::uint64_t value) { return scalar(std::to_string(value)); }
    // The number as the text wrote it.
    bool number_float(double, const std::string& text) { return scalar(text); }
    bool string(std::string& value) { return scalar(json_quote(value)); }
    bool binary(nlohmann::ordered_json::binary_t&) { return false; }  // never in a JSON text
    bool start_object(std::size_t) { return open('{'); }
    bool end_object() { return close('}'); }
    bool start_array(std::size_t) { return open('['); }
    bool end_array() { return close(']'); }
    bool key(std::string& name) {
        if (skipped_levels_ > 0) return true;
        separate();
        out_ += json_quote(name);
        out_ += ':';
        secret_member_ = secret_name(name);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    [[nodiscard]] std::string take() { return std::move(out_); }

private:
    struct Level {
        bool array;
        std::size_t members = 0;
    };

    void separate() {
        if (levels_.back().members++ > 0) out_ += ',';
    }
    // Whether the value now beginning is a secret.
    bool secret_value() {
        if (levels_.empty()) return false;
        if (!levels_.back().array) return std::exchange(secret_member_, false);
        const std::size_t position = levels_.back().members;
        separate();
        return secret_positions_ && std::ranges::find(*secret_positions_, position) != secret_positions_->end();
    }
    // Whether an array now beginning is written as its length only: one of a
    // request that no operation answers, or a body that is an array where the
    // operation knows no secret positions (no operation takes an array body,
    // so this is a record's array form sent to the wrong place).
    bool array_as_length() const {
        return !secret_positions_ || (levels_.empty() && secret_positions_->empty());
    }
    // A value begins inside a skipped array or object.
    void skipped_value() {
        if (counting_ && skipped_levels_ == 1) ++counted_;
    }
    bool scalar(std::string_view text) {
        if (skipped_levels_ > 0) {
            skipped_value();
        } else {
            out_ += secret_value() ? kRedacted : text;
        }
        return true;
    }
    bool open(char bracket) {
        if (levels_.size() + skipped_levels_ >= kBodyNesting) return false;
        if (skipped_levels_ > 0) {
            skipped_value();
            ++skipped_levels_;
        } else if (secret_value()) {
            out_ += kRedacted;
            skipped_levels_ = 1;  // what it holds is not written
        } else if (bracket == '[' && array_as_length()) {
            skipped_levels_ = 1;
            counting_ = true;
            counted_ = 0;
        } else {
            out_ += bracket;
            levels_.push_back({.array = bracket == '['});
        }
        return true;
    }
    bool close(char bracket) {
        if (skipped_levels_ > 0) {
            if (--skipped_levels_ == 0 && std::exchange(counting_, false)) out_ += array_length(counted_);
        } else {
            out_ += bracket;
            levels_.pop_back();
        }
        return true;
    }

    const SecretPositions& secret_positions_;
    std::vector<Level> levels_;
    std::size_t skipped_levels_ = 0;  // inside a redacted array or object, or one written as its length
    bool counting_ = false;           // the skipped value is an array written as its length
    std::size_t counted_ = 0;         // its elements so far
    bool secret_member_ = false;      // the member whose key came last is a secret
    std::string out_;
};

}  // namespace

std::string logged_target(std::string_view target) {
    const auto question = target.find('?');
    if (question == std::string_view::npos) return std::string(target);
    std::string out(target.substr(0, question + 1));
    std::string_view query = target.substr(question + 1);
    for (;;) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const auto equals = pair.find('=');
        const std::string_view name = pair.substr(0, equals);
        if (equals != std::string_view::npos && secret_name(percent_decode(name).value_or(std::string(name)))) {
            out += name;
            out += "=[redacted]";
        } else {
            out += pair;
        }
        if (amp == std::string_view::npos) return out;
        out += '&';
        query.remove_prefix(amp + 1);
    }
}

std::string logged_body(std::string_view body, const SecretPositions& secret_positions) {
    if (body.empty()) return {};
    RedactingWriter writer(secret_positions);
    if (!nlohmann::ordered_json::sax_parse(body, &writer)) {
        return "(" + std::to_string(body.size()) + " bytes that did not parse as JSON)";
    }
    return writer.take();
}

std::string log_line(const RecordedRequest& request, bool with_body, const SecretPositions& secret_positions) {
    std::string line = request.method + " " + logged_target(request.target) + " authorization=";
    line += request.header_count("Authorization") > 0 ? "yes" : "no";
    if (with_body) line += " body=" + logged_body(request.body, secret_positions);
    return line;
}

RequestLog::~RequestLog() {
    if (file_) std::fclose(file_);
}

std::optional<std::string> RequestLog::configure(RequestLogOptions options) {
    std::lock_guard lock(mutex_);
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    standard_output_ = options.standard_output;
    if (options.file) {
        file_ = std::fopen(options.file->c_str(), "a");
        if (!file_) return "cannot open " + *options.file + ": " + std::strerror(errno);
    }
    return std::nullopt;
}

void RequestLog::write(const RecordedRequest& request, const SecretPositions& secret_positions) {
    std::lock_guard lock(mutex_);
    if (standard_output_) {
        const std::string line = log_line(request, false) + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
    if (file_) {
        const std::string line = log_line(request, true, secret_positions) + "\n";
        std::fwrite(line.data(), 1, line.size(), file_);
        std::fflush(file_);
    }
}

}  // namespace orvan::local_service
