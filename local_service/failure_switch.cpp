/*
 * Parses failure rules written as OPERATION=KIND and keeps the failures in force in a map guarded
 * by one mutex. parse_failure_rule splits at the first '=' and passes the right side to
 * parse_kind, which splits at the first ':' into a kind name and an optional argument.
 * whole_number accepts only text that from_chars reads to its end. set, clear_all and find each
 * take the lock, so rules can change while requests look them up.
 */
#include "local_service/failure_switch.hpp"

#include <charconv>

namespace orvan::local_service {

namespace {

template <class Number>
std::optional<Number> whole_number(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text, an out-of-range value or leftover bytes give nullopt: "12x" stops at 'x' and
    // fails the end check.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::expected<Failure, std::string> parse_kind(std::string_view kind) {
    const auto colon = kind.find(':');
    const bool has_argument = colon != std::string_view::npos;
    const std::string_view name = kind.substr(0, colon);
    const std::string_view argument = has_argument ? kind.substr(colon + 1) : std::string_view();
    if (name == "http500" && !has_argument) return Failure::http_500();
    if (name == "null" && !has_argument) return Failure::null_data();
    if (name == "code") {
        if (!has_argument) return Failure::service_code();
        const auto code = whole_number<int>(argument);
        // code:0 and code:abc are refused; a negative code such as code:-1 passes.
        if (!code || *code == 0) {
            return std::unexpected("a failure's code must be a non-zero integer: " + std::string(kind));
        }
        return Failure::service_code(*code);
    }
    if (name == "slow") {
        // A bare "slow" also yields nullopt here, so it shares the error of slow:abc; slow:3000
        // gives a 3000 ms delay.
        const auto delay = has_argument ? whole_number<unsigned>(argument) : std::nullopt;
        if (!delay) return std::unexpected("slow needs a delay in milliseconds, as in slow:3000: " + std::string(kind));
        return Failure::slow(std::chrono::milliseconds(*delay));
    }
    return std::unexpected("unknown failure kind (http500, code[:N], null, slow:MS): " + std::string(kind));
}

}  // namespace

std::expected<FailureRule, std::string> parse_failure_rule(std::string_view text) {
    const auto equals = text.find('=');
    // equals == 0 refuses an empty operation such as "=http500"; only the first '=' splits, so any
    // later '=' goes to parse_kind.
    if (equals == std::string_view::npos || equals == 0) {
        return std::unexpected("a failure is OPERATION=KIND, as in audit_list=http500: " + std::string(text));
    }
    auto failure = parse_kind(text.substr(equals + 1));
    if (!failure) return std::unexpected(failure.error());
    return FailureRule{.operation = std::string(text.substr(0, equals)), .failure = *failure};
}

void FailureSwitch::set(std::string operation, Failure failure) {
    std::lock_guard lock(mutex_);
    failures_.insert_or_assign(std::move(operation), failure);
}

void FailureSwitch::clear_all() {
    std::lock_guard lock(mutex_);
    failures_.clear();
}

std::optional<Failure> FailureSwitch::find(std::string_view operation) const {
    std::lock_guard lock(mutex_);
    const auto found = failures_.find(operation);
    if (found == failures_.end()) return std::nullopt;
    return found->second;
}

}  // namespace orvan::local_service
