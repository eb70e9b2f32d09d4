// The assets domain of the local service seen from a plain socket: the seeded
// providers, plugins and devices, what each operation changes (seen through
// the list operations), the completion test, the refusals, the token check and
// the failure switch, and that an API key never leaves the service.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "local_service/domain_kit.hpp"
#include "local_client.hpp"

namespace orvan::local_service {
namespace {

using nlohmann::json;

// get, call, service and the expect_* checks come from LocalClient.
class AssetsDomainTest : public LocalClient {};

// Searches the list linearly by "id" and returns nullptr when no record matches. The pointer
// points into list, so it is valid only while list lives. device and plugin below copy the element
// out before their local list goes away.
const json* find_id(const json& list, std::string_view id) {
    const auto found = std::ranges::find_if(list, [&](const json& record) { return record["id"] == id; });
    return found == list.end() ? nullptr : &*found;
}

// These helpers read current state only through the list endpoints. An unknown id gives a null
// json.
json devices(AssetsDomainTest& t) { return t.get("/api/devices"); }
json device(AssetsDomainTest& t, std::string_view id) {
    const auto view = devices(t);
    const json* found = find_id(view["devices"], id);
    return found ? *found : json();
}
json plugin(AssetsDomainTest& t, std::string_view id) {
    const auto list = t.get("/api/plugins");
    const json* found = find_id(list, id);
    return found ? *found : json();
}

TEST_F(AssetsDomainTest, SeededAssetsGiveEveryPageSomethingToShow) {
    const auto providers = get("/api/providers");
    ASSERT_EQ(providers.size(), 3u);
    // Exactly one of the three seeded providers allows confidential content.
    EXPECT_EQ(std::ranges::count_if(providers, [](const json& p) { return p["allow_confidential"] == true; }), 1);
    for (const auto& provider : providers) {
        for (const char* key : {"id", "name", "protocol", "base_url", "model"}) {
            EXPECT_FALSE(provider[key].get<std::string>().empty()) << key << " of " << provider;
        }
        // No listing carries an api_key field at all, not even an empty one.
        EXPECT_FALSE(provider.contains("api_key")) << provider;
    }

    const auto plugins = get("/api/plugins");
    ASSERT_EQ(plugins.size(), 4u);
    // Two of the four seeded plugins are enabled.
    EXPECT_EQ(std::ranges::count_if(plugins, [](const json& p) { return p["enabled"] == true; }), 2);
    for (const auto& element : plugins) {
        EXPECT_TRUE(element["id"].is_string() && element["name"].is_string()) << element;
        EXPECT_TRUE(element["capabilities"].is_array()) << element;
    }
    // capabilities keeps the order in which the seed lists them.
    EXPECT_EQ(plugin(*this, "calendar-sync")["capabilities"], json::parse(R"(["calendar.read","calendar.write"])"));

    const auto view = get("/api/devices");
    EXPECT_EQ(view["primary"], "dev-laptop");
    ASSERT_EQ(view["devices"].size(), 3u);
    const auto& laptop = view["devices"][0];
    EXPECT_EQ(laptop["id"], "dev-laptop");
    // Primary and secondary differ in role, role_label and can_act. The primary can act and the
    // secondary cannot.
    EXPECT_EQ(laptop["role"], "primary");
    EXPECT_EQ(laptop["role_label"], "主设备");
    EXPECT_EQ(laptop["can_act"], true);
    const auto& phone = view["devices"][1];
    EXPECT_EQ(phone["role"], "secondary");
    EXPECT_EQ(phone["role_label"], "从设备");
    EXPECT_EQ(phone["can_act"], false);
    // The third device starts offline.
    EXPECT_EQ(view["devices"][2]["online"], false);
    for (const auto& one : view["devices"]) {
        // last_seen_at is a millisecond time after zero and not in the future.
        EXPECT_GT(one["last_seen_at"], 0);
        EXPECT_LE(one["last_seen_at"], now_ms());
        EXPECT_EQ(one["removed"], false);
    }
}

// Each operation on a freshly seeded service: the answer's code, then what
// changed, as the list operations show it.
TEST_F(AssetsDomainTest, OperationsChangeWhatTheListsShow) {
    using Case = ChangeCase<AssetsDomainTest>;
    // Because each case starts from the seed, ids such as mp-0004 and dev-0001 recur across cases.
    const Case cases[] = {
        {"provider_create", "POST", "/api/providers",
         R"({"name":"Lab","protocol":"openai","base_url":"https://lab.example/v1","model":"m-1","api_key":"k",)"
         R"("allow_confidential":false,"acknowledge_confidential":false})",
         [](AssetsDomainTest& t, const json& data) {
             // The answer echoes the request without api_key and acknowledge_confidential, plus
             // the next id after the three seeded ones, mp-0004.
             EXPECT_EQ(data, json::parse(R"({"id":"mp-0004","name":"Lab","protocol":"openai",)"
                                         R"("base_url":"https://lab.example/v1","model":"m-1",)"
                                         R"("allow_confidential":false})"));
             const auto list = t.get("/api/providers");
             ASSERT_EQ(list.size(), 4u);
             // The new provider is appended at index 3, exactly as answered.
             EXPECT_EQ(list[3], data);
         }},
        {"provider_create for confidential use, acknowledged", "POST", "/api/providers",
         R"({"name":"Vault","protocol":"openai","base_url":"http://10.0.0.2/v1","model":"m",)"
         R"("allow_confidential":true,"acknowledge_confidential":true})",
         [](AssetsDomainTest& t, const json& data) {
             // With acknowledge_confidential set, allow_confidential true is accepted. The
             // refusals test shows the same request refused without it.
             EXPECT_EQ(data["allow_confidential"], true);
             const auto list = t.get("/api/providers");
             ASSERT_NE(find_id(list, "mp-0004"), nullptr);
             EXPECT_EQ(find_id(list, "mp-0004")->at("allow_confidential"), true);
         }},
        {"provider_delete", "DELETE", "/api/providers/mp-0001", "",
         [](AssetsDomainTest& t, const json&) {
             const auto list = t.get("/api/providers");
             EXPECT_EQ(list.size(), 2u);
             EXPECT_EQ(find_id(list, "mp-0001"), nullptr);
             // Deleting again gives 404. Removing a device twice, by contrast, answers code 0.
             EXPECT_EQ(t.call("DELETE", "/api/providers/mp-0001").envelope["code"], 404);
         }},
        {"plugin_grant", "POST", "/api/plugins/web-clipper/grant", R"({"capability":"files.write"})",
         [](AssetsDomainTest& t, const json& data) {
             // A granted capability is appended after those already held, and the answer equals
             // what the list then shows.
             EXPECT_EQ(data["capabilities"], json::parse(R"(["net.fetch","files.write"])"));
             EXPECT_EQ(plugin(t, "web-clipper"), data);
         }},
        {"plugin_grant of a capability already held", "POST", "/api/plugins/web-clipper/grant",
         R"({"capability":"net.fetch"})",
         [](AssetsDomainTest& t, const json&) {
             // Granting a capability the plugin already holds is accepted but does not list it
             // twice.
             EXPECT_EQ(plugin(t, "web-clipper")["capabilities"], json::parse(R"(["net.fetch"])"));
         }},
        {"plugin_revoke", "POST", "/api/plugins/calendar-sync/revoke", R"({"capability":"calendar.write"})",
         [](AssetsDomainTest& t, const json&) {
             EXPECT_EQ(plugin(t, "calendar-sync")["capabilities"], json::parse(R"(["calendar.read"])"));
         }},
        {"plugin_toggle off", "POST", "/api/plugins/mail-assistant/toggle", R"({"enabled":false})",
         [](AssetsDomainTest& t, const json& data) {
             EXPECT_EQ(data["enabled"], false);
             EXPECT_EQ(plugin(t, "mail-assistant")["enabled"], false);
             // Disabling a plugin leaves it loaded.
             EXPECT_EQ(plugin(t, "mail-assistant")["loaded"], true);
         }},
        {"plugin_toggle on loads an unloaded plugin", "POST", "/api/plugins/photo-backup/toggle",
         R"({"enabled":true})",
         [](AssetsDomainTest& t, const json&) {
             const auto element = plugin(t, "photo-backup");
             EXPECT_EQ(element["enabled"], true);
             // Enabling an unloaded plugin also loads it.
             EXPECT_EQ(element["loaded"], true);
         }},
        {"plugin_unload", "POST", "/api/plugins/calendar-sync/unload", "{}",
         [](AssetsDomainTest& t, const json&) {
             const auto element = plugin(t, "calendar-sync");
             EXPECT_EQ(element["loaded"], false);
             // Unloading a plugin also disables it.
             EXPECT_EQ(element["enabled"], false);
             EXPECT_EQ(t.get("/api/plugins").size(), 4u) << "an unloaded plugin stays listed";
         }},
        {"device_register", "POST", "/api/devices", R"({"name":"Desk PC","platform":"linux"})",
         [](AssetsDomainTest& t, const json& data) {
             EXPECT_EQ(data["id"], "dev-0001");
             // A device registered while a primary exists is secondary and online, it is appended
             // at the end, and the primary does not change.
             EXPECT_EQ(data["role"], "secondary");
             EXPECT_EQ(data["online"], true);
             const auto view = devices(t);
             ASSERT_EQ(view["devices"].size(), 4u);
             EXPECT_EQ(view["devices"][3], data);
             EXPECT_EQ(view["primary"], "dev-laptop");
         }},
        {"device_heartbeat", "POST", "/api/devices/dev-tablet/heartbeat", "{}",
         [](AssetsDomainTest& t, const json&) {
             const auto tablet = device(t, "dev-tablet");
             EXPECT_EQ(tablet["online"], true);
             // The heartbeat marks the tablet online, with a last_seen_at within the last minute.
             EXPECT_GE(tablet["last_seen_at"], now_ms() - 60'000);
         }},
        {"device_promote", "POST", "/api/devices/dev-phone/promote", "{}",
         [](AssetsDomainTest& t, const json&) {
             EXPECT_EQ(devices(t)["primary"], "dev-phone");
             EXPECT_EQ(device(t, "dev-phone")["role_label"], "主设备");
             // The previous primary becomes secondary and can no longer act.
             EXPECT_EQ(device(t, "dev-laptop")["role"], "secondary");
             EXPECT_EQ(device(t, "dev-laptop")["can_act"], false);
         }},
        {"device_remove of the primary", "POST", "/api/devices/dev-laptop/remove", "{}",
         [](AssetsDomainTest& t, const json&) {
             const auto view = devices(t);
             // Removing the primary leaves no primary, so the field is null.
             EXPECT_TRUE(view["primary"].is_null());
             ASSERT_EQ(view["devices"].size(), 3u) << "a removed device stays listed";
             const auto laptop = device(t, "dev-laptop");
             EXPECT_EQ(laptop["removed"], true);
             EXPECT_EQ(laptop["online"], false);
             EXPECT_EQ(laptop["role_label"], "已移除");
             // A second removal changes nothing; the next device registered becomes the primary.
             EXPECT_EQ(t.call("POST", "/api/devices/dev-laptop/remove", "{}").envelope["code"], 0);
             const auto added = t.call("POST", "/api/devices", R"({"name":"New laptop","platform":"windows"})");
             // In the device_register case a primary existed and the new device became secondary.
             EXPECT_EQ(added.envelope["data"]["role"], "primary");
             EXPECT_EQ(devices(t)["primary"], "dev-0001");
         }},
    };
    run_change_cases(cases);
}

TEST_F(AssetsDomainTest, CompletionNamesTheProviderAndAnswersThePrompt) {
    const auto known = call("POST", "/api/models/completions",
                            R"({"provider_id":"mp-0001","prompt":"Summarise the week","max_tokens":512})");
    // The code is checked first, so a refusal prints the whole envelope instead of failing on
    // absent data.
    ASSERT_EQ(known.envelope["code"], 0) << known.envelope;
    // source joins the provider's name and model with a slash.
    EXPECT_EQ(known.envelope["data"]["source"], "Company gateway/chat-large-2024-06");
    EXPECT_EQ(known.envelope["data"]["text"],
              "Test answer from chat-large-2024-06 to \"Summarise the week\", within 512 tokens.");
    EXPECT_EQ(known.envelope["data"]["is_evidence"], false);

    // A long prompt is quoted in part, never cut inside a character.
    std::string long_prompt;
    // Forty repeats give 80 characters of 3 bytes each, 240 bytes in all, far past what the answer
    // quotes.
    for (int i = 0; i < 40; ++i) long_prompt += "周报";
    const auto cut = call("POST", "/api/models/completions",
                          json{{"provider_id", "mp-0002"}, {"prompt", long_prompt}}.dump());
    ASSERT_EQ(cut.envelope["code"], 0) << cut.body;
    const std::string text = cut.envelope["data"]["text"];
    // The quote runs from just after the first '"' up to the "…" before the closing quote, so the
    // ellipsis is left out.
    const std::string quoted = text.substr(text.find('"') + 1, text.find("…\"") - text.find('"') - 1);
    EXPECT_EQ(quoted.size(), 78u);  // 26 characters of 3 bytes within 80
    // The kept part is a prefix of the prompt, because the cut drops whole characters from the end
    // only.
    EXPECT_TRUE(long_prompt.starts_with(quoted));
    // A request without max_tokens gives 1024 in the text.
    EXPECT_TRUE(text.ends_with("within 1024 tokens.")) << text;

    struct Refused {
        const char* body;
        int code;
        const char* message;
    };
    // Each body is refused with the code and message listed. A rule broken by a field's value
    // gives a plain message. A field of the wrong type gets the "invalid request body:" prefix.
    // mp-0001 does not take confidential content, so naming confidential criteria for it is
    // refused with 403.
    const Refused refusals[] = {
        {R"({"provider_id":"mp-9999","prompt":"hi"})", 404, "no provider with id `mp-9999`"},
        {R"({"provider_id":"","prompt":"hi"})", 400, "`provider_id` must not be empty"},
        {R"({"provider_id":"mp-0001","prompt":""})", 400, "`prompt` must not be empty"},
        {R"({"provider_id":"mp-0001","prompt":"hi","max_tokens":0})", 400, "`max_tokens` must be at least 1"},
        {R"({"provider_id":"mp-0001","prompt":"hi","temperature":"warm"})", 400,
         "invalid request body: `temperature` must be a number"},
        {R"({"provider_id":"mp-0001","prompt":"hi","confidential_criteria":["contract"]})", 403,
         "provider `mp-0001` does not take confidential content"},
    };
    for (const Refused& r : refusals) {
        // SCOPED_TRACE adds the body to any failure in this iteration, which tells the cases
        // apart.
        SCOPED_TRACE(r.body);
        const auto response = call("POST", "/api/models/completions", r.body);
        EXPECT_EQ(response.envelope["code"], r.code);
        EXPECT_EQ(response.envelope["message"], r.message);
        EXPECT_FALSE(response.envelope.contains("data"));
    }

    // The on-premises provider takes confidential content; a not-finite temperature arrives as null.
    const auto confidential = call(
        "POST", "/api/models/completions",
        R"({"provider_id":"mp-0002","prompt":"hi","temperature":null,"confidential_criteria":["contract"]})");
    ASSERT_EQ(confidential.envelope["code"], 0) << confidential.envelope;
    // The answer marks the completion as confidential.
    EXPECT_EQ(confidential.envelope["data"]["confidential"], true);

    // A deleted provider answers no more.
    ASSERT_EQ(call("DELETE", "/api/providers/mp-0001").envelope["code"], 0);
    // After deletion the id answers 404, like an id that never existed.
    EXPECT_EQ(call("POST", "/api/models/completions", R"({"provider_id":"mp-0001","prompt":"hi"})").envelope["code"],
              404);
}

TEST_F(AssetsDomainTest, RefusesWhatARealServiceWould) {
    // Removed first, so that the actions a removed device may not take can be tried.
    ASSERT_EQ(call("POST", "/api/devices/dev-tablet/remove", "{}").envelope["code"], 0);
    const auto providers = get("/api/providers");
    const auto plugins = get("/api/plugins");
    const auto devices_before = get("/api/devices");

    using Case = RefusalCase;
    // "mp%2F0001" is percent-decoded before the lookup, as the "mp/0001" in the message shows. An
    // empty plugin id between two slashes is looked up as "" and answered 404. "[]" and an empty
    // body are refused even where no field is needed, while "{}" is accepted.
    const Case cases[] = {
        {"POST", "/api/providers", R"({"name":"","protocol":"openai","base_url":"https://a.example","model":"m"})",
         400, "`name` must not be empty"},
        {"POST", "/api/providers", R"({"name":"n","protocol":"openai","base_url":"https://a.example"})", 400,
         "invalid request body: missing field `model`"},
        {"POST", "/api/providers", R"({"name":"n","protocol":"openai","base_url":"ftp://a.example","model":"m"})",
         400, "`base_url` must be an http or https URL"},
        {"POST", "/api/providers",
         R"({"name":"n","protocol":"openai","base_url":"https://a.example","model":"m","timeout_ms":0})", 400,
         "`timeout_ms` must be at least 1"},
        {"POST", "/api/providers",
         R"({"name":"n","protocol":"openai","base_url":"https://a.example","model":"m","allow_confidential":true})",
         400,
         "`allow_confidential` needs `acknowledge_confidential`: confidential content would leave for this "
         "provider"},
        {"POST", "/api/providers", "not json", 400, "invalid request body"},
        {"DELETE", "/api/providers/mp-9999", "", 404, "no provider with id `mp-9999`"},
        {"DELETE", "/api/providers/mp%2F0001", "", 404, "no provider with id `mp/0001`"},
        {"POST", "/api/plugins/nope/grant", R"({"capability":"net.fetch"})", 404, "no plugin with id `nope`"},
        {"POST", "/api/plugins/web-clipper/grant", R"({"capability":""})", 400, "`capability` must not be empty"},
        {"POST", "/api/plugins/web-clipper/revoke", R"({"capability":"mail.read"})", 404,
         "plugin `web-clipper` holds no capability `mail.read`"},
        {"POST", "/api/plugins/web-clipper/toggle", R"({"enabled":"yes"})", 400,
         "invalid request body: `enabled` must be true or false"},
        {"POST", "/api/plugins/web-clipper/toggle", "{}", 400, "invalid request body: missing field `enabled`"},
        {"POST", "/api/plugins//unload", "{}", 404, "no plugin with id ``"},
        {"POST", "/api/plugins/web-clipper/unload", "[]", 400, "invalid request body"},
        {"POST", "/api/devices", R"({"name":"","platform":"windows"})", 400, "`name` must not be empty"},
        {"POST", "/api/devices", R"({"name":"pc","platform":""})", 400, "`platform` must not be empty"},
        {"POST", "/api/devices/dev-nope/heartbeat", "{}", 404, "no device with id `dev-nope`"},
        {"POST", "/api/devices/dev-nope/remove", "{}", 404, "no device with id `dev-nope`"},
        {"POST", "/api/devices/dev-tablet/heartbeat", "{}", 409, "device `dev-tablet` has been removed"},
        {"POST", "/api/devices/dev-tablet/promote", "{}", 409, "device `dev-tablet` has been removed"},
        {"POST", "/api/devices/dev-phone/promote", "", 400, "invalid request body"},
    };
    // The comparisons below show that none of these refusals changed a list.
    for (const Case& c : cases) expect_refused(c);
    EXPECT_EQ(get("/api/providers"), providers);
    EXPECT_EQ(get("/api/plugins"), plugins);
    EXPECT_EQ(get("/api/devices"), devices_before);
}

TEST_F(AssetsDomainTest, AnApiKeyLeavesNeitherInAnAnswerNorInTheLog) {
    // The process id keeps parallel runs from sharing a file. Any old file is removed first so its
    // contents cannot count.
    const auto log = std::filesystem::temp_directory_path() / ("assets-key-" + std::to_string(::getpid()) + ".log");
    std::filesystem::remove(log);
    // Logging must be set up without an error, which is a falsy result, before the calls below, so
    // that they all reach the log.
    ASSERT_FALSE(service.set_request_log({.file = log.string()}));
    const std::string key = "sk-test-5e0b7c1d9a";

    std::vector<LocalResponse> answers;
    // The calls touch the key in each way shown here: creation, listing, a completion with the
    // keyed provider, a refused creation carrying it, deletion and a final listing.
    answers.push_back(call("POST", "/api/providers",
                           R"({"name":"Lab","protocol":"openai","base_url":"https://lab.example/v1","model":"m",)"
                           R"("api_key":")" + key + R"("})"));
    ASSERT_EQ(answers.back().envelope["code"], 0) << answers.back().body;
    const std::string id = answers.back().envelope["data"]["id"];
    answers.push_back(call("GET", "/api/providers"));
    answers.push_back(call("POST", "/api/models/completions",
                           R"({"provider_id":")" + id + R"(","prompt":"say the key"})"));
    // A refused registration that carries a key does not quote it back either.
    answers.push_back(call("POST", "/api/providers",
                           R"({"name":"","protocol":"openai","base_url":"x","model":"m","api_key":")" + key + R"("})"));
    answers.push_back(call("DELETE", "/api/providers/" + id));
    answers.push_back(call("GET", "/api/providers"));
    for (const auto& answer : answers) {
        // Neither the key nor the field name api_key may appear in any answer.
        EXPECT_EQ(answer.body.find(key), std::string::npos) << answer.body;
        EXPECT_EQ(answer.body.find("sk-seeded"), std::string::npos) << answer.body;
        EXPECT_EQ(answer.body.find("api_key"), std::string::npos) << answer.body;
    }

    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    // The log keeps the request body, but with the key's value replaced by "[redacted]", and the
    // key itself appears nowhere in it.
    EXPECT_NE(text.str().find(R"("api_key":"[redacted]")"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find(key), std::string::npos) << text.str();
    std::filesystem::remove(log);
}

TEST_F(AssetsDomainTest, EveryOperationNeedsATokenAndObeysTheFailureSwitch) {
    const ListedOperation operations[] = {
        {"provider_list", "GET", "/api/providers", ""},
        {"provider_create", "POST", "/api/providers",
         R"({"name":"n","protocol":"openai","base_url":"https://a.example","model":"m"})"},
        {"provider_delete", "DELETE", "/api/providers/mp-0003", ""},
        {"model_completion", "POST", "/api/models/completions", R"({"provider_id":"mp-0001","prompt":"p"})"},
        {"plugin_list", "GET", "/api/plugins", ""},
        {"plugin_grant", "POST", "/api/plugins/web-clipper/grant", R"({"capability":"c"})"},
        {"plugin_revoke", "POST", "/api/plugins/web-clipper/revoke", R"({"capability":"c"})"},
        {"plugin_toggle", "POST", "/api/plugins/web-clipper/toggle", R"({"enabled":true})"},
        {"plugin_unload", "POST", "/api/plugins/web-clipper/unload", "{}"},
        {"device_list", "GET", "/api/devices", ""},
        {"device_register", "POST", "/api/devices", R"({"name":"n","platform":"p"})"},
        {"device_heartbeat", "POST", "/api/devices/dev-phone/heartbeat", "{}"},
        {"device_promote", "POST", "/api/devices/dev-phone/promote", "{}"},
        {"device_remove", "POST", "/api/devices/dev-phone/remove", "{}"},
    };
    // Each operation goes through expect_guarded once, in the order listed.
    for (const ListedOperation& operation : operations) expect_guarded(operation);
    // Neither the refused nor the failed calls changed anything; only the accepted ones did.
    EXPECT_EQ(get("/api/providers").size(), 3u);
    EXPECT_EQ(get("/api/devices")["devices"].size(), 4u);
}

}  // namespace
}  // namespace orvan::local_service
