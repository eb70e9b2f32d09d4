#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/webview/bridge_messages.hpp"

using namespace orvan::webview;
using orvan::reactive::HostEvent;
using orvan::reactive::Patch;
using Op = Patch::Op;

TEST(PatchScript, CarriesEachOperationWithItsOwnFields) {
    const orvan::reactive::PatchList patches = {
        {.op = Op::CreateElement, .id = 1, .name = "div"},
        {.op = Op::CreateText, .id = 2, .value = "a<b>&\"c\""},
        {.op = Op::SetAttribute, .id = 1, .name = "class", .value = "x y"},
        {.op = Op::RemoveAttribute, .id = 1, .name = "class"},
        {.op = Op::SetProperty, .id = 1, .name = "checked", .value = "true"},
        {.op = Op::SetText, .id = 2, .value = "中文"},
        {.op = Op::Insert, .id = 2, .parent = 1, .before = 0},
        {.op = Op::Insert, .id = 1, .parent = 0, .before = 4294967295u},
        {.op = Op::Remove, .id = 1},
    };
    const std::string script = patch_script(patches);
    const std::string prefix = "orvan.apply(";
    ASSERT_EQ(script.substr(0, prefix.size()), prefix);
    ASSERT_EQ(script.back(), ')');
    const auto list = nlohmann::json::parse(script.substr(prefix.size(), script.size() - prefix.size() - 1));
    const auto expected = nlohmann::json::parse(R"([
        {"op":"CreateElement","id":1,"name":"div"},
        {"op":"CreateText","id":2,"value":"a<b>&\"c\""},
        {"op":"SetAttribute","id":1,"name":"class","value":"x y"},
        {"op":"RemoveAttribute","id":1,"name":"class"},
        {"op":"SetProperty","id":1,"name":"checked","value":"true"},
        {"op":"SetText","id":2,"value":"中文"},
        {"op":"Insert","id":2,"parent":1,"before":0},
        {"op":"Insert","id":1,"parent":0,"before":4294967295},
        {"op":"Remove","id":1}
    ])");
    EXPECT_EQ(list, expected);
}

TEST(PatchScript, EmptyListIsAnEmptyArray) { EXPECT_EQ(patch_script({}), "orvan.apply([])"); }

namespace {

struct EventCase {
    const char* json;
    HostEvent expected;
};

void expect_same(const HostEvent& got, const HostEvent& want, const char* json) {
    EXPECT_EQ(got.target, want.target) << json;
    EXPECT_EQ(got.type, want.type) << json;
    EXPECT_EQ(got.value, want.value) << json;
    EXPECT_EQ(got.button, want.button) << json;
    EXPECT_EQ(got.modified, want.modified) << json;
}

}  // namespace

TEST(HostEventMessage, ReadsWhatThePageSends) {
    const EventCase cases[] = {
        {R"({"target":3,"type":"click","button":0,"modified":false})", {3, "click", "", 0, false}},
        {R"({"target":3,"type":"click","button":1,"modified":true})", {3, "click", "", 1, true}},
        {R"({"target":7,"type":"input","value":"文本"})", {7, "input", "文本", 0, false}},
        {R"( { "value" : "true" , "type" : "input" , "target" : 4294967295 } )", {4294967295u, "input", "true", 0, false}},
        {R"({"target":1,"type":"input","value":"a\"b\\c\/d\n\t\u00e9\u4e2d"})", {1, "input", "a\"b\\c/d\n\té中", 0, false}},
        {R"({"target":1,"type":"input","value":"\ud83d\ude00"})", {1, "input", "\xF0\x9F\x98\x80", 0, false}},
        // Lone surrogates, which JSON.stringify escapes, have no UTF-8 form.
        {R"({"target":1,"type":"input","value":"\ud83dx\ude00\ud83d\u0041"})", {1, "input", "\xEF\xBF\xBDx\xEF\xBF\xBD\xEF\xBF\xBD" "A", 0, false}},
        {R"({"target":2,"type":"click","extra":null,"more":-1.5e3,"button":2})", {2, "click", "", 2, false}},
    };
    for (const auto& c : cases) {
        auto event = parse_host_event(c.json);
        ASSERT_TRUE(event.has_value()) << c.json << ": " << event.error();
        expect_same(*event, c.expected, c.json);
    }
}

TEST(HostEventMessage, RejectsMalformedMessages) {
    const char* cases[] = {
        "",
        "[]",
        R"({"type":"click"})",
        R"({"target":1})",
        R"({"target":-1,"type":"click"})",
        R"({"target":4294967296,"type":"click"})",
        R"({"target":1.5,"type":"click"})",
        R"({"target":01,"type":"click"})",
        R"({"target":"1","type":"click"})",
        R"({"target":1,"type":"click","modified":1})",
        R"({"target":1,"type":"input","value":"a)",
        R"({"target":1,"type":"input","value":"\x"})",
        R"({"target":1,"type":"input","value":"\u12"})",
        "{\"target\":1,\"type\":\"input\",\"value\":\"a\nb\"}",
        R"({"target":1,"type":"click"} x)",
        R"({"target":1 "type":"click"})",
        R"({"target":1,"type":"click","more":[1]})",
    };
    for (const char* json : cases) EXPECT_FALSE(parse_host_event(json).has_value()) << json;
}
