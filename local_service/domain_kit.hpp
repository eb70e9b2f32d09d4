// Small things every domain's handlers use: the clock, ids as the service
// gives them, the way a refusal quotes a name, and the refusal of an action
// that the record's state forbids.
//
//   IdSequence ids;
//   ids.next("mp");                                          // "mp-0001", then "mp-0002"
//   not_found("no provider with id " + backticked(id));      // "no provider with id `mp-9`"
//   conflict("order " + backticked(id) + " is already paid"); // code 409
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "local_service/reply.hpp"

namespace orvan::local_service {

inline constexpr std::int64_t kMinuteMs = 60'000;
inline constexpr std::int64_t kHourMs = 60 * kMinuteMs;
inline constexpr std::int64_t kDayMs = 24 * kHourMs;

// Milliseconds since the Unix epoch, the service's convention for times.
[[nodiscard]] inline std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

[[nodiscard]] inline std::string backticked(std::string_view text) { return "`" + std::string(text) + "`"; }

// Code 409: the record exists, but its state does not allow the action.
[[nodiscard]] inline Refusal conflict(std::string message) { return {.code = 409, .message = std::move(message)}; }

// One counter per prefix, so seeded and new records share one series.
class IdSequence {
public:
    [[nodiscard]] std::string next(const std::string& prefix) {
        char number[24];
        std::snprintf(number, sizeof number, "%04zu", ++last_[prefix]);
        return prefix + "-" + number;
    }

private:
    std::map<std::string, std::size_t> last_;
};

}  // namespace orvan::local_service
