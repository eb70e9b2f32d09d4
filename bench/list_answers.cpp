/*
 * Builds JSON arrays of invented audit entries and orders by appending each element with
 * fmt::format_to into one preallocated string. Kinds, subjects, plans and prices cycle by index
 * modulo their array's size. Ids count down as count - i, and timestamps step back from kNewestMs,
 * so element 0 is both the highest id and the newest.
 */
#include "list_answers.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace orvan::bench {
namespace {

constexpr std::int64_t kNewestMs = 1'718'000'000'000;

constexpr std::array<std::string_view, 5> kKinds = {"note", "gate", "consent", "breach", "backup"};
constexpr std::array<std::string_view, 6> kSubjects = {
    "calendar", "mail to the landlord", "chat:team", "payments", "photos from the trip", "weekly report"};
constexpr std::array<std::string_view, 4> kPlans = {"plan-free", "plan-basic", "plan-pro", "plan-team"};
constexpr std::array<std::uint64_t, 4> kPrices = {0, 1900, 9900, 29900};

}  // namespace

std::string audit_entries_json(int count) {
    std::string out = "[";
    // About 170 bytes per entry is only a size guess; a longer text still comes out whole, only
    // with a reallocation.
    out.reserve(static_cast<std::size_t>(count) * 170);
    for (int i = 0; i < count; ++i) {
        const auto n = static_cast<std::size_t>(i);
        // With count 5000 the ids run from "au-005000" down to "au-000001"; entries 0, 11, 22 and
        // so on are blocked, and each is 61 seconds older than the one before.
        fmt::format_to(std::back_inserter(out),
                       R"({}{{"id":"au-{:06d}","kind":"{}","subject":"{} #{}","payload":{{"note":"entry {}"}},)"
                       R"("device_id":"dev-{:02d}","blocked":{},"at_ms":{}}})",
                       i ? "," : "", count - i, kKinds[n % kKinds.size()], kSubjects[n % kSubjects.size()], i, i,
                       i % 7, i % 11 == 0 ? "true" : "false", kNewestMs - static_cast<std::int64_t>(i) * 61'000);
    }
    out += "]";
    return out;
}

std::string orders_json(int count) {
    std::string out = "[";
    out.reserve(static_cast<std::size_t>(count) * 150);
    for (int i = 0; i < count; ++i) {
        const auto n = static_cast<std::size_t>(i);
        // One order in three (i % 3 == 0) stays pending with paid_at 0; the paid ones are paid a
        // minute after creation, and orders are an hour apart.
        const bool paid = i % 3 != 0;
        const std::int64_t created = kNewestMs - static_cast<std::int64_t>(i) * 3'600'000;
        fmt::format_to(std::back_inserter(out),
                       R"({}{{"id":"ord-{:06d}","tenant":"tenant-0001","plan_id":"{}","amount_cents":{},)"
                       R"("status":"{}","created_at":{},"paid_at":{}}})",
                       i ? "," : "", count - i, kPlans[n % kPlans.size()], kPrices[n % kPrices.size()],
                       paid ? "paid" : "pending", created, paid ? created + 60'000 : 0);
    }
    out += "]";
    return out;
}

}  // namespace orvan::bench
