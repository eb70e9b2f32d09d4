// Reading the asset records from a parsed `data` value.
#include <gtest/gtest.h>

#include "api/records/asset_records.hpp"
#include "api/records/convert_data.hpp"
#include "read_test_support.hpp"

namespace orvan::api {
namespace {

using testing::convert_error;
using testing::convert_ok;
using testing::ErrorCase;

// Checks convert_data on the asset records, each read from an object or from an array in field
// order. The tests pin which fields may be left out and show that extra object keys are dropped.
// They also pin how numbers are taken: trust_ceiling accepts any JSON number as f64, while device
// timestamps accept only integers that fit i64.
TEST(ModelProviderView, ArrayAndObjectFormsAgree) {
    const ModelProviderView expected{"p", "n", "openai", "https://x", "m", true};
    EXPECT_EQ(convert_ok<ModelProviderView>(R"(["p","n","openai","https://x","m",true])"), expected);
    // api_key is not among the view's six fields, so it is ignored like any unknown key.
    EXPECT_EQ(convert_ok<ModelProviderView>(
                  R"({"api_key":"secret","allow_confidential":true,"model":"m","base_url":"https://x","protocol":"openai","name":"n","id":"p"})"),
              expected);
    // Three elements suffice; the two strings after them default to empty and the flag to false.
    EXPECT_EQ(convert_ok<ModelProviderView>(R"(["p","n","openai"])"), (ModelProviderView{"p", "n", "openai", "", "", false}));
    EXPECT_EQ(convert_error<ModelProviderView>(R"(["p","n","o","b","m",true,1])"),
              "invalid length 7, expected fewer elements in array");
    EXPECT_EQ(convert_error<ModelProviderView>(R"({"name":null})"), "invalid type: null, expected a string");
    EXPECT_EQ(convert_error<ModelProviderView>("5"), "invalid type: integer `5`, expected struct ModelProviderView");
}

TEST(CompletionView, TrustCeilingTakesAnyNumber) {
    EXPECT_EQ(convert_ok<CompletionView>("{}"), CompletionView{});
    EXPECT_EQ(convert_ok<CompletionView>(R"({"trust_ceiling":1})").trust_ceiling, 1.0);
    EXPECT_EQ(convert_ok<CompletionView>(R"({"trust_ceiling":-2})").trust_ceiling, -2.0);
    EXPECT_EQ(convert_ok<CompletionView>(R"({"trust_ceiling":0.75})").trust_ceiling, 0.75);
    // An integer is widened to double, so the u64 maximum rounds up to 2^64. A numeric string is
    // still refused.
    EXPECT_EQ(convert_ok<CompletionView>(R"({"trust_ceiling":18446744073709551615})").trust_ceiling, 18446744073709551616.0);
    EXPECT_EQ(convert_error<CompletionView>(R"({"trust_ceiling":"0.5"})"), "invalid type: string \"0.5\", expected f64");
    EXPECT_EQ(convert_error<CompletionView>("true"), "invalid type: boolean `true`, expected struct CompletionView");
}

TEST(DevicesView, PrimaryAndDevices) {
    const auto empty = convert_ok<DevicesView>("{}");
    EXPECT_FALSE(empty.primary);
    EXPECT_TRUE(empty.devices.empty());
    // primary is optional: a missing key, null and an empty array all leave it empty.
    EXPECT_FALSE(convert_ok<DevicesView>(R"({"primary":null})").primary);
    EXPECT_FALSE(convert_ok<DevicesView>("[]").primary);
    EXPECT_EQ(convert_ok<DevicesView>(R"(["d1"])").primary, std::optional<std::string>("d1"));
    // The list mixes an object and a full ten-element array; fields absent from the object take
    // defaults.
    const auto two = convert_ok<DevicesView>(
        R"({"primary":"b","devices":[{"id":"a","online":true},["b","n","p","r","rl",true,false,1,2,false]]})");
    ASSERT_EQ(two.devices.size(), 2u);
    EXPECT_EQ(two.devices[0].id, "a");
    EXPECT_TRUE(two.devices[0].online);
    EXPECT_EQ(two.devices[1], (DeviceView{"b", "n", "p", "r", "rl", true, false, 1, 2, false}));
}

TEST(DevicesView, Errors) {
    for (const auto& [text, error] : {
             // Both timestamps refuse floats, even a whole 1e3, and an integer one past the i64
             // maximum is a value error.
             ErrorCase{R"({"primary":5})", "invalid type: integer `5`, expected a string"},
             ErrorCase{R"({"devices":null})", "invalid type: null, expected a sequence"},
             ErrorCase{R"({"devices":[{"last_seen_at":1.5}]})", "invalid type: floating point `1.5`, expected i64"},
             ErrorCase{R"({"devices":[{"last_seen_at":9223372036854775808}]})",
                       "invalid value: integer `9223372036854775808`, expected i64"},
             ErrorCase{R"({"devices":[{"last_input_from_me_at":1e3}]})",
                       "invalid type: floating point `1000.0`, expected i64"},
             ErrorCase{R"({"devices":[{},5]})", "invalid type: integer `5`, expected struct DeviceView"},
             ErrorCase{R"(["p",[],1])", "invalid length 3, expected fewer elements in array"},
             ErrorCase{"null", "invalid type: null, expected struct DevicesView"},
         }) {
        EXPECT_EQ(convert_error<DevicesView>(text), error) << text;
    }
}

}  // namespace
}  // namespace orvan::api
