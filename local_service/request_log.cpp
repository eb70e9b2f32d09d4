#include "local_service/request_log.hpp"

#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <thread>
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

constexpr char kHexDigits[] = "0123456789abcdef";

// The method and target byte for byte, but for what a terminal could act on
// (C0, DEL, every byte from 0x80), the space that separates the line's parts
// and the backslash that begins an escape: each written as \xHH.
std::string escaped_bytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 0x20 && byte < 0x7f && c != '\\') {
            out += c;
        } else {
            out += "\\x";
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0xf];
        }
    }
    return out;
}

// A body's text as JSON. json_quote() escapes the C0 controls but leaves DEL
// and the C1 controls raw, as JSON allows; a terminal acts on them, so they
// are escaped too. Its output is UTF-8, so a C2 byte always leads a character.
std::string terminal_safe_quote(std::string_view text) {
    const std::string json = json_quote(text);
    std::string out;
    out.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        const auto byte = static_cast<unsigned char>(json[i]);
        const auto next = i + 1 < json.size() ? static_cast<unsigned char>(json[i + 1]) : 0;
        unsigned control = 0;
        if (byte == 0x7f) {
            control = byte;
        } else if (byte == 0xc2 && next >= 0x80 && next <= 0x9f) {
            control = next;
            ++i;
        } else {
            out += json[i];
            continue;
        }
        out += "\\u00";
        out += kHexDigits[control >> 4];
        out += kHexDigits[control & 0xf];
    }
    return out;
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
    bool string(std::string& value) { return scalar(terminal_safe_quote(value)); }
    bool binary(nlohmann::ordered_json::binary_t&) { return false; }  // never in a JSON text
    bool start_object(std::size_t) { return open('{'); }
    bool end_object() { return close('}'); }
    bool start_array(std::size_t) { return open('['); }
    bool end_array() { return close(']'); }
    bool key(std::string& name) {
        if (skipped_levels_ > 0) return true;
        separate();
        out_ += terminal_safe_quote(name);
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

std::string redacted_target(std::string_view target) {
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

}  // namespace

std::string logged_target(std::string_view target) { return escaped_bytes(redacted_target(target)); }

std::string logged_body(std::string_view body, const SecretPositions& secret_positions) {
    if (body.empty()) return {};
    RedactingWriter writer(secret_positions);
    if (!nlohmann::ordered_json::sax_parse(body, &writer)) {
        return "(" + std::to_string(body.size()) + " bytes that did not parse as JSON)";
    }
    return writer.take();
}

std::string log_line(const RecordedRequest& request, bool with_body, const SecretPositions& secret_positions) {
    std::string line = escaped_bytes(request.method) + " " + logged_target(request.target) + " authorization=";
    line += request.header_count("Authorization") > 0 ? "yes" : "no";
    if (with_body) line += " body=" + logged_body(request.body, secret_positions);
    return line;
}

// The lines queued for standard output and the thread that writes them.
// The thread owns it too: it may outlive the log, stuck in a write.
class RequestLog::StandardOutput {
public:
    static std::shared_ptr<StandardOutput> start() {
        auto output = std::make_shared<StandardOutput>();
        std::thread([output] { output->run(); }).detach();
        return output;
    }

    void push(std::string_view line) {
        {
            std::lock_guard lock(mutex_);
            if (closing_ || broken_) return;
            if (queued_.size() + line.size() + 1 > kStandardOutputQueue) {
                ++dropped_;
                return;
            }
            queue_dropped_count();
            queued_ += line;
            queued_ += '\n';
        }
        changed_.notify_all();
    }

    // Waits at most `limit` for what is queued to be written; the thread
    // then ends once it is, or with the process.
    void close(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        queue_dropped_count();
        closing_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, limit, [this] { return broken_ || (queued_.empty() && !writing_); });
    }

private:
    // The line saying how many lines were dropped since the last one queued, if any were.
    void queue_dropped_count() {
        if (dropped_ == 0) return;
        queued_ += "(" + std::to_string(dropped_) + (dropped_ == 1 ? " request line" : " request lines") +
                   " not written: standard output was not taking them)\n";
        dropped_ = 0;
    }

    void run() {
        for (;;) {
            std::string batch;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return !queued_.empty() || closing_; });
                if (queued_.empty()) return;
                batch.swap(queued_);
                writing_ = true;
            }
            const bool written = write_all(batch);
            {
                std::lock_guard lock(mutex_);
                writing_ = false;
                broken_ = !written;
            }
            changed_.notify_all();
            if (!written) return;
        }
    }

    // Blocks until standard output has taken all of it; false when it
    // cannot (its reader gone, or it is no longer open).
    static bool write_all(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::string queued_;
    std::size_t dropped_ = 0;  // since the last line queued
    bool writing_ = false;
    bool closing_ = false;
    bool broken_ = false;
};

RequestLog::~RequestLog() {
    if (standard_output_) standard_output_->close(kStandardOutputDrain);
    if (file_) std::fclose(file_);
}

std::optional<std::string> RequestLog::configure(RequestLogOptions options) {
    std::lock_guard lock(mutex_);
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (standard_output_ && !options.standard_output) {
        standard_output_->close(kStandardOutputDrain);
        standard_output_.reset();
    } else if (!standard_output_ && options.standard_output) {
        standard_output_ = StandardOutput::start();
    }
    if (options.file) {
        file_ = std::fopen(options.file->c_str(), "a");
        if (!file_) return "cannot open " + *options.file + ": " + std::strerror(errno);
    }
    return std::nullopt;
}

void RequestLog::write(const RecordedRequest& request, const SecretPositions& secret_positions) {
    std::lock_guard lock(mutex_);
    if (standard_output_) standard_output_->push(log_line(request, false));
    if (file_) {
        const std::string line = log_line(request, true, secret_positions) + "\n";
        std::fwrite(line.data(), 1, line.size(), file_);
        std::fflush(file_);
    }
}

void RequestLog::note(std::string_view line) {
    std::lock_guard lock(mutex_);
    if (standard_output_) standard_output_->push(line);
}

}  // namespace orvan::local_service
