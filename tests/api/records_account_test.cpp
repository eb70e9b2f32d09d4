// Reading the account and business records from a parsed `data` value.
#include <gtest/gtest.h>

#include "api/records/account_records.hpp"
#include "api/records/convert_data.hpp"
#include "read_test_support.hpp"

namespace orvan::api {
namespace {

using testing::convert_error;
using testing::convert_ok;
using testing::ErrorCase;

// Checks convert_data on the account-side records. Each record reads either from a JSON object
// keyed by field name or from an array listing the fields in declaration order. In array form the
// leading required fields must be present and later ones fall back to defaults, while an array
// longer than the record is refused. Object form ignores unknown keys, and a repeated key's last
// value wins. Nested records and lists accept either form per element, and integers are
// range-checked against each field's type.
TEST(TenantView, ObjectAndArrayForms) {
    const TenantView expected{"t1", "a@b.c", "Ann", "admin", "active", 0};
    // Keys may come in any order and the unknown key x is skipped. created_at is absent, so it
    // reads as 0.
    EXPECT_EQ(convert_ok<TenantView>(R"({"status":"active","role":"admin","name":"Ann","email":"a@b.c","id":"t1","x":[]})"),
              expected);
    // Five elements cover the required fields; the sixth, created_at, may be left off.
    EXPECT_EQ(convert_ok<TenantView>(R"(["t1","a@b.c","Ann","admin","active"])"), expected);
    // created_at is signed, so -5 is kept.
    EXPECT_EQ(convert_ok<TenantView>(R"(["t1","a@b.c","Ann","admin","active",-5])").created_at, -5);
}

TEST(TenantView, Errors) {
    // A wrong-typed field is reported ahead of a missing one: the fourth case lacks id, yet the
    // error names status.
    for (const auto& [text, error] : {
             // A short array reports the record's full field count, 6, even though five elements
             // would be enough.
             ErrorCase{R"(["a","b","c","d"])", "invalid length 4, expected struct TenantView with 6 elements"},
             ErrorCase{R"(["a","b","c","d","e",1,2])", "invalid length 7, expected fewer elements in array"},
             ErrorCase{R"({"id":"a","role":"r","status":"s"})", "missing field `email`"},
             ErrorCase{R"({"email":"e","name":"n","role":"r","status":5})", "invalid type: integer `5`, expected a string"},
             ErrorCase{R"({"id":"a","email":"e","name":"n","role":"r","status":"s","created_at":null})",
                       "invalid type: null, expected i64"},
             ErrorCase{"null", "invalid type: null, expected struct TenantView"},
             ErrorCase{R"("t1")", "invalid type: string \"t1\", expected struct TenantView"},
         }) {
        EXPECT_EQ(convert_error<TenantView>(text), error) << text;
    }
}

// A tenant nested in an object-form TokenView may itself be an array, and its missing created_at
// becomes 0.
TEST(TokenView, NestedTenantInEitherForm) {
    const auto token = convert_ok<TokenView>(R"({"token":"tk","ttl_hours":24,"tenant":["i","e","n","r","s"]})");
    EXPECT_EQ(token.token, "tk");
    EXPECT_EQ(token.ttl_hours, 24);
    EXPECT_EQ(token.tenant.email, "e");
    EXPECT_EQ(token.tenant.created_at, 0);
    // The reverse also works: an array-form TokenView, in the order token, ttl_hours, tenant,
    // whose tenant is an object.
    const auto array = convert_ok<TokenView>(R"(["tk",1,{"id":"i","email":"e","name":"n","role":"r","status":"s"}])");
    EXPECT_EQ(array.tenant.status, "s");
}

TEST(TokenView, Errors) {
    // Errors from the nested tenant come through unchanged, with TenantView's own element count. A
    // null tenant is reported before the absent token in the fourth case. A number written with a
    // fraction, like 24.0, is a float and is refused for i64.
    for (const auto& [text, error] : {
             ErrorCase{R"({"token":"t","ttl_hours":1,"tenant":null})", "invalid type: null, expected struct TenantView"},
             ErrorCase{R"({"token":"t","tenant":["i","e","n","r","s"]})", "missing field `ttl_hours`"},
             ErrorCase{R"({"token":"t","ttl_hours":24.0,"tenant":["i","e","n","r","s"]})",
                       "invalid type: floating point `24.0`, expected i64"},
             ErrorCase{R"({"tenant":null,"ttl_hours":1})", "invalid type: null, expected struct TenantView"},
             ErrorCase{R"({"token":"t","ttl_hours":1})", "missing field `tenant`"},
             ErrorCase{R"(["t",1])", "invalid length 2, expected struct TokenView with 3 elements"},
             ErrorCase{R"({"token":"t","ttl_hours":1,"tenant":["i","e","n","r"]})",
                       "invalid length 4, expected struct TenantView with 6 elements"},
             ErrorCase{"null", "invalid type: null, expected struct TokenView"},
         }) {
        EXPECT_EQ(convert_error<TokenView>(text), error) << text;
    }
}

TEST(Plan, ShortArrayTakesDefaults) {
    // Only id and name are required; the other eight fields take zero, false or an empty list.
    const auto plan = convert_ok<Plan>(R"(["p1","Pro"])");
    EXPECT_EQ(plan, (Plan{"p1", "Pro", 0, 0, 0, 0, false, false, {}, false}));
    // price_cents reaches the u64 maximum and max_devices the u32 maximum.
    const auto full = convert_ok<Plan>(
        R"({"id":"p","name":"n","price_cents":18446744073709551615,"period_days":30,"max_devices":4294967295,)"
        R"("max_requests_per_day":7,"allow_providers":true,"allow_plugins":false,"features":["b","a","b"],"enabled":true})");
    EXPECT_EQ(full.price_cents, 18446744073709551615u);
    EXPECT_EQ(full.max_devices, 4294967295u);
    // features keeps the order and duplicates as sent.
    EXPECT_EQ(full.features, (std::vector<std::string>{"b", "a", "b"}));
    EXPECT_TRUE(full.enabled);
}

TEST(Plan, Errors) {
    for (const auto& [text, error] : {
             // Out-of-range integers are value errors naming the field's type. A float is a type
             // error even when whole, so 1e1 is refused and printed as 10.0.
             ErrorCase{R"(["p1"])", "invalid length 1, expected struct Plan with 10 elements"},
             ErrorCase{R"({"id":"p","name":"n","price_cents":-1})", "invalid value: integer `-1`, expected u64"},
             ErrorCase{R"({"id":"p","name":"n","max_devices":4294967296})",
                       "invalid value: integer `4294967296`, expected u32"},
             ErrorCase{R"({"id":"p","name":"n","features":null})", "invalid type: null, expected a sequence"},
             ErrorCase{R"({"id":"p","name":"n","features":["a",1]})", "invalid type: integer `1`, expected a string"},
             ErrorCase{R"({"id":"p","name":"n","enabled":"true"})", "invalid type: string \"true\", expected a boolean"},
             ErrorCase{R"({"id":"p","name":"n","period_days":1e1})", "invalid type: floating point `10.0`, expected u32"},
         }) {
        EXPECT_EQ(convert_error<Plan>(text), error) << text;
    }
}

TEST(SubscriptionView, EmptyFormsReadAsDefaults) {
    // Every SubscriptionView field is optional, so both empty forms equal the default value.
    const SubscriptionView defaults{};
    EXPECT_EQ(convert_ok<SubscriptionView>("{}"), defaults);
    EXPECT_EQ(convert_ok<SubscriptionView>("[]"), defaults);
    EXPECT_EQ(convert_ok<SubscriptionView>(R"({"days_left":-3})").days_left, -3);
    // The eighth element is the nested Quota, itself a three-element array whose fourth field
    // defaults to false.
    const auto nested = convert_ok<SubscriptionView>(R"(["s","p","Pro",1,2,true,9,[5,6,true]])");
    EXPECT_EQ(nested.quota, (Quota{5, 6, true, false}));
}

TEST(SubscriptionView, Errors) {
    for (const auto& [text, error] : {
             // A null quota is a type error even though an absent one is fine. [1] fails on its
             // first field, a string, rather than on length.
             ErrorCase{R"({"quota":null})", "invalid type: null, expected struct Quota"},
             ErrorCase{"null", "invalid type: null, expected struct SubscriptionView"},
             ErrorCase{R"({"quota":[1,2,true,false,0]})", "invalid length 5, expected fewer elements in array"},
             ErrorCase{R"([1])", "invalid type: integer `1`, expected a string"},
         }) {
        EXPECT_EQ(convert_error<SubscriptionView>(text), error) << text;
    }
}

TEST(Order, ShortArrayAndList) {
    EXPECT_EQ(convert_ok<Order>(R"(["o","t","p"])"), (Order{"o", "t", "p", 0, "", 0, 0}));
    // Each list element converts on its own, so objects, short arrays and an empty array may be
    // mixed. The empty array shows that Order needs no field.
    const auto orders = convert_ok<std::vector<Order>>(R"([{"id":"a"},["b"],[]])");
    ASSERT_EQ(orders.size(), 3u);
    EXPECT_EQ(orders[1].id, "b");
    // One bad element fails the whole list with that element's error.
    EXPECT_EQ(convert_error<std::vector<Order>>(R"([{"id":"a"},1])"), "invalid type: integer `1`, expected struct Order");
    EXPECT_EQ(convert_error<Order>("null"), "invalid type: null, expected struct Order");
}

TEST(UsageView, CountsAndDevices) {
    // counts is an ordered map: keys come back sorted, and the repeated zeta keeps its last value,
    // 2. devices is a pair whose second member is u32.
    const auto usage = convert_ok<UsageView>(
        R"({"tenant":"t","plan":"p","active":true,"counts":{"zeta":1,"alpha":18446744073709551615,"zeta":2},"devices":[3,4294967295]})");
    ASSERT_EQ(usage.counts.size(), 2u);
    EXPECT_EQ(usage.counts.begin()->first, "alpha");
    EXPECT_EQ(usage.counts.at("zeta"), 2u);
    EXPECT_EQ(usage.devices, (std::pair<std::size_t, std::uint32_t>{3, 4294967295u}));
    EXPECT_TRUE(convert_ok<UsageView>(R"({"counts":{}})").counts.empty());
}

TEST(UsageView, Errors) {
    for (const auto& [text, error] : {
             // devices must be an array of exactly two elements. One or none reports the tuple
             // size, three reports fewer elements, and when both members are out of range the
             // first member's error wins.
             ErrorCase{R"({"counts":{"a":-1}})", "invalid value: integer `-1`, expected usize"},
             ErrorCase{R"({"counts":[]})", "invalid type: sequence, expected a map"},
             ErrorCase{R"({"devices":[3]})", "invalid length 1, expected a tuple of size 2"},
             ErrorCase{R"({"devices":[]})", "invalid length 0, expected a tuple of size 2"},
             ErrorCase{R"({"devices":[3,5,7]})", "invalid length 3, expected fewer elements in array"},
             ErrorCase{R"({"devices":[3,4294967296]})", "invalid value: integer `4294967296`, expected u32"},
             ErrorCase{R"({"devices":[-3,4294967296]})", "invalid value: integer `-3`, expected usize"},
             ErrorCase{R"({"devices":{}})", "invalid type: map, expected a tuple of size 2"},
             ErrorCase{R"({"devices":null})", "invalid type: null, expected a tuple of size 2"},
             ErrorCase{"null", "invalid type: null, expected struct UsageView"},
         }) {
        EXPECT_EQ(convert_error<UsageView>(text), error) << text;
    }
}

}  // namespace
}  // namespace orvan::api
