#include "local_service/request_log.hpp"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>

namespace orvan::local_service {

std::string redact_body(const std::string& body) {
    static constexpr std::string_view kSecrets[] = {"password", "api_key"};
    auto parsed = nlohmann::ordered_json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_object()) return body;
    bool redacted = false;
    for (const auto secret : kSecrets) {
        if (!parsed.contains(secret)) continue;
        parsed[secret] = "[redacted]";
        redacted = true;
    }
    if (!redacted) return body;
    return parsed.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string log_line(const RecordedRequest& request, bool with_body) {
    std::string line = request.method + " " + request.target + " authorization=";
    line += request.header_count("Authorization") > 0 ? "yes" : "no";
    if (with_body) {
        line += " body=";
        for (const char c : redact_body(request.body)) {
            switch (c) {
                case '\n': line += "\\n"; break;
                case '\r': line += "\\r"; break;
                case '\\': line += "\\\\"; break;
                default: line += c;
            }
        }
    }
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

void RequestLog::write(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    if (standard_output_) {
        const std::string line = log_line(request, false) + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
    if (file_) {
        const std::string line = log_line(request, true) + "\n";
        std::fwrite(line.data(), 1, line.size(), file_);
        std::fflush(file_);
    }
}

}  // namespace orvan::local_service
