// Operations of the local service made to fail on request, by operation name
// (the console's: "audit_list", "gate_check", …). Four kinds:
//
//   http500   HTTP 500, the operation not run
//   code[:N]  an envelope with code N (503 by default, never 0), the operation not run
//   null      the operation runs; a success is answered with `data` null
//   slow:MS   the operation runs; its answer is sent MS milliseconds late
//
//   auto rule = parse_failure_rule("gate_check=slow:3000");  // the program's --fail
//   local->fail(rule->operation, rule->failure);
#pragma once

#include <chrono>
#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace orvan::local_service {

struct Failure {
    enum class Kind { http_500, service_code, null_data, slow };
    Kind kind = Kind::http_500;
    int code = 503;                      // Kind::service_code
    std::chrono::milliseconds delay{0};  // Kind::slow

    [[nodiscard]] static Failure http_500() { return {.kind = Kind::http_500}; }
    [[nodiscard]] static Failure service_code(int code = 503) { return {.kind = Kind::service_code, .code = code}; }
    [[nodiscard]] static Failure null_data() { return {.kind = Kind::null_data}; }
    [[nodiscard]] static Failure slow(std::chrono::milliseconds delay) { return {.kind = Kind::slow, .delay = delay}; }
};

struct FailureRule {
    std::string operation;
    Failure failure;
};

// "OPERATION=KIND" as listed above; the operation's name is not checked here.
[[nodiscard]] std::expected<FailureRule, std::string> parse_failure_rule(std::string_view text);

// The failures in force, safe to change while the service runs.
class FailureSwitch {
public:
    void set(std::string operation, Failure failure);  // replaces one set before
    void clear_all();
    [[nodiscard]] std::optional<Failure> find(std::string_view operation) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, Failure, std::less<>> failures_;
};

}  // namespace orvan::local_service
