// Reading the kernel records from a parsed `data` value.
#include <gtest/gtest.h>

#include <cmath>

#include "api/records/convert_data.hpp"
#include "api/records/kernel_records.hpp"
#include "read_test_support.hpp"

namespace orvan::api {
namespace {

using json::Value;
using testing::convert_error;
using testing::convert_ok;
using testing::ErrorCase;

// Checks convert_data on the kernel records: StatusView with all 13 fields required, fully
// defaulted records, AuditEntry's free-form payload, and conversion from a copied or moved value.
// kStatusArray is a StatusView array left unclosed, so a test can close it or append more
// elements.
constexpr std::string_view kStatusArray = R"(["1.2","0.9",1,2,3,4,5,6,7,8,9,[5,4],"linux")";

TEST(StatusView, BothForms) {
    // Closing the array gives all 13 fields; the twelfth is the backups pair [5,4].
    const auto status = convert_ok<StatusView>(std::string(kStatusArray) + "]");
    EXPECT_EQ(status.version, "1.2");
    EXPECT_EQ(status.breaches_open, 9u);
    EXPECT_EQ(status.backups, (std::pair<std::size_t, std::size_t>{5, 4}));
    // In object form the key order is free, and each backups member reaches the usize maximum.
    const auto object = convert_ok<StatusView>(
        R"({"platform":"p","backups":[0,18446744073709551615],"breaches_open":0,"consents":0,"user_model":0,"rules":0,)"
        R"("inflight_awaiting_me":0,"inflight":0,"audit_blocked":0,"audit_forgotten":0,"audit":0,"spec_version":"s","version":"v"})");
    EXPECT_EQ(object.backups.second, 18446744073709551615u);
}

TEST(StatusView, Errors) {
    for (const auto& [text, error] : {
             // With no fields given, the first declared one, version, is reported rather than the
             // first in key order.
             ErrorCase{"{}", "missing field `version`"},
             ErrorCase{R"({"version":"v","spec_version":"s","audit":0,"audit_forgotten":0,"audit_blocked":0,"inflight":0,)"
                       R"("inflight_awaiting_me":0,"rules":0,"user_model":0,"breaches_open":0,"backups":[0,0],"platform":"p"})",
                       "missing field `consents`"},
             ErrorCase{R"(["1.2","0.9",1,2,3,4,5,6,7,8,9,[5,4]])",
                       "invalid length 12, expected struct StatusView with 13 elements"},
             ErrorCase{R"(["1.2","0.9",1,2,3,4,5,6,7,8,9,[5,4],"linux",0])",
                       "invalid length 14, expected fewer elements in array"},
             ErrorCase{"[]", "invalid length 0, expected struct StatusView with 13 elements"},
             ErrorCase{R"({"audit":-1})", "invalid value: integer `-1`, expected usize"},
             ErrorCase{R"({"version":1})", "invalid type: integer `1`, expected a string"},
             ErrorCase{R"({"backups":[3]})", "invalid length 1, expected a tuple of size 2"},
             ErrorCase{R"({"backups":[3,2,1]})", "invalid length 3, expected fewer elements in array"},
             ErrorCase{R"({"backups":{"0":3,"1":2}})", "invalid type: map, expected a tuple of size 2"},
             ErrorCase{"null", "invalid type: null, expected struct StatusView"},
         }) {
        EXPECT_EQ(convert_error<StatusView>(text), error) << text;
    }
}

// These records have no required field, so an empty object or array reads as the default value.
TEST(AllDefaultedRecords, EmptyObjectAndArrayReadAsDefaults) {
    EXPECT_EQ(convert_ok<BackupRecord>("{}"), BackupRecord{});
    EXPECT_EQ(convert_ok<BackupRecord>("[]"), BackupRecord{});
    EXPECT_EQ(convert_ok<MetricsDetail>("{}"), MetricsDetail{});
    EXPECT_EQ(convert_ok<MetricsDetail>("[]"), MetricsDetail{});
    EXPECT_EQ(convert_ok<SweepResult>("[]"), SweepResult{});
    EXPECT_EQ(convert_ok<GateView>("{}"), GateView{});
    EXPECT_EQ(convert_ok<BackupRecord>(R"({"created_at":-5})").created_at, -5);
    // Key matching is case-sensitive: Decision is an unknown key and leaves decision empty, and an
    // unknown nested object is skipped too.
    EXPECT_EQ(convert_ok<GateView>(R"({"hint":"h","Decision":"x","decision":"allow","z":{}})"), (GateView{"allow", "h"}));
    EXPECT_EQ(convert_ok<GateView>(R"({"Decision":"x"})").decision, "");
}

TEST(AuditEntry, ShortArraysAndPayload) {
    // Three elements suffice; payload defaults to a null Value and the last three fields to empty,
    // false and 0.
    EXPECT_EQ(convert_ok<AuditEntry>(R"(["i","k","s"])"), (AuditEntry{"i", "k", "s", Value{}, "", false, 0}));
    struct Payload {
        std::string_view text;
        Value expected;
    };
    // payload keeps any JSON value as parsed; whole numbers arrive as unsigned 64-bit integers and
    // 3.5 as a double.
    for (const auto& [text, expected] : {
             Payload{"null", Value{nullptr}}, Payload{"true", Value{true}}, Payload{"3.5", Value{3.5}},
             Payload{R"("t")", Value{"t"}}, Payload{"[1]", Value{json::Array{Value{std::uint64_t{1}}}}},
             Payload{R"({"kind":1})", Value{json::Object{{"kind", Value{std::uint64_t{1}}}}}},
         }) {
        const auto entry =
            convert_ok<AuditEntry>(std::string(R"({"kind":"k","subject":"s","payload":)") + std::string(text) + "}");
        EXPECT_EQ(entry.payload, expected) << text;
    }
    // An absent payload reads as null, the same as an explicit null.
    EXPECT_TRUE(convert_ok<AuditEntry>(R"({"kind":"k","subject":"s"})").payload.is_null());
}

TEST(KernelRecords, Errors) {
    EXPECT_EQ(convert_error<AuditEntry>("[]"), "invalid length 1, expected struct AuditEntry with 7 elements");
    EXPECT_EQ(convert_error<AuditEntry>(R"(["i"])"), "invalid length 1, expected struct AuditEntry with 7 elements");
    EXPECT_EQ(convert_error<AuditEntry>(R"(["i","k"])"), "invalid length 2, expected struct AuditEntry with 7 elements");
    // kind is required in object form, and the two-element array case shows subject is required
    // too.
    EXPECT_EQ(convert_error<AuditEntry>("{}"), "missing field `kind`");
    EXPECT_EQ(convert_error<AuditEntry>(R"({"subject":"s"})"), "missing field `kind`");
    EXPECT_EQ(convert_error<std::vector<AuditEntry>>(R"([["i","k","s"],1])"),
              "invalid type: integer `1`, expected struct AuditEntry");
    EXPECT_EQ(convert_error<std::vector<BackupRecord>>("null"), "invalid type: null, expected a sequence");
    EXPECT_EQ(convert_error<InflightItem>("[]"), "invalid length 1, expected struct InflightItem with 7 elements");
    // InflightItem needs only its first two elements; the other five default.
    EXPECT_EQ(convert_ok<InflightItem>(R"(["i","t"])"), (InflightItem{"i", "t", "", "", "", 0, 0}));
    EXPECT_EQ(convert_error<ForgetResult>(R"({"cleared":1})"), "missing field `note`");
    EXPECT_EQ(convert_error<ForgetResult>(R"({"note":"n"})"), "missing field `cleared`");
    // Both ForgetResult fields are required, cleared first, then note.
    EXPECT_EQ(convert_error<ForgetResult>("[1]"), "invalid length 1, expected struct ForgetResult with 2 elements");
    EXPECT_EQ(convert_error<ForgetResult>("[]"), "invalid length 0, expected struct ForgetResult with 2 elements");
    EXPECT_EQ(convert_ok<ForgetResult>(R"([3,"done"])"), (ForgetResult{3, "done"}));
    EXPECT_EQ(convert_error<BackupRecord>(R"({"bytes":1.5})"), "invalid type: floating point `1.5`, expected u64");
    // The first BackupRecord element must be a string, and that type error is reported even though
    // eight elements would also be too many.
    EXPECT_EQ(convert_error<BackupRecord>(R"([1,2,3,4,5,6,7,8])"), "invalid type: integer `1`, expected a string");
    EXPECT_EQ(convert_error<BackupRecord>(R"(["",  "",0,"",0,false,"",8])"),
              "invalid length 8, expected fewer elements in array");
    EXPECT_EQ(convert_error<MetricsDetail>(R"({"asked":4294967296})"),
              "invalid value: integer `4294967296`, expected u32");
    EXPECT_EQ(convert_error<MetricsDetail>(R"({"saved":[1]})"), "invalid type: integer `1`, expected a string");
    EXPECT_EQ(convert_error<SweepResult>(R"({"notes":null})"), "invalid type: null, expected a sequence");
    EXPECT_EQ(convert_error<GateView>(R"({"hint":null})"), "invalid type: null, expected a string");
    EXPECT_EQ(convert_error<GateView>("null"), "invalid type: null, expected struct GateView");
}

TEST(ConvertData, MovingReadsTheSame) {
    const std::string text = R"([{"kind":"k","subject":"用户 with a long subject text","payload":{"a":[1,"x"]}},["i","k","s",null]])";
    // The same parsed value is converted by copy and then by move; both must give equal entries,
    // nested payload included.
    json::Value data = testing::parse_data(text);
    const auto copied = convert_data<std::vector<AuditEntry>>(data);
    const auto moved = convert_data<std::vector<AuditEntry>>(std::move(data));
    ASSERT_TRUE(copied && moved);
    EXPECT_EQ(*copied, *moved);
    // A default-constructed Value is null.
    EXPECT_EQ(convert_data<StatusView>(json::Value{}).error(), "invalid type: null, expected struct StatusView");
}

TEST(KernelRecords, FirstFailureBySortedKeyWins) {
    // `audit` sorts before `version`; both are wrong and other fields are missing.
    EXPECT_EQ(convert_error<StatusView>(R"({"version":1,"audit":"x"})"), "invalid type: string \"x\", expected usize");
}

}  // namespace
}  // namespace orvan::api
