/*
 * Checks the two message forms between the app and its web page. patch_batch turns a list of DOM
 * patches into one JSON array: each patch is its op number followed by only the fields that op
 * uses, and all text is escaped to ASCII, with bad UTF-8 turned into U+FFFD. A long enough run of
 * patches that builds a fresh subtree and inserts it goes instead as one Build entry.
 * parse_host_event reads the page's event objects into HostEvent and rejects malformed JSON, wrong
 * types and out-of-range targets.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/webview/bridge_messages.hpp"

using namespace orvan::webview;
using orvan::reactive::HostEvent;
using orvan::reactive::Patch;
using Op = Patch::Op;

// The ops are numbered 0 to 7 in the order shown, and Insert writes its id, its parent and its
// before id, even 0 or 4294967295, as plain numbers.
TEST(PatchBatch, CarriesEachOperationWithItsOwnFields) {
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
    EXPECT_EQ(patch_batch(patches),
              R"([0,1,"div",1,2,"a<b>&\"c\"",2,1,"class","x y",3,1,"class",4,1,"checked","true",5,2,"\u4e2d\u6587",)"
              R"(6,2,1,0,6,1,0,4294967295,7,1])");
}

TEST(PatchBatch, EmptyListIsAnEmptyArray) { EXPECT_EQ(patch_batch({}), "[]"); }

// Every text is one JSON string that reads back as the same characters, and
// the batch stays ASCII whatever the text held.
TEST(PatchBatch, TextsComeBackAsTheyWentIn) {
    // literal is the JSON string exactly as the batch holds it, and parsed is what a JSON parser
    // reads back from it.
    struct Case {
        std::string text;
        std::string literal;  // as written in the batch
        std::string parsed;   // as the page reads it
    };
    const std::string long_text(200000, 'x');
    const Case cases[] = {
        {"say \"hi\" \\ back", R"("say \"hi\" \\ back")", "say \"hi\" \\ back"},
        {"line\nbreak\ttab\r", R"("line\nbreak\ttab\r")", "line\nbreak\ttab\r"},
        {std::string("nul\0here", 8), R"("nul\u0000here")", std::string("nul\0here", 8)},
        {"\xE2\x80\xA8 and \xE2\x80\xA9", R"("\u2028 and \u2029")", "\xE2\x80\xA8 and \xE2\x80\xA9"},
        {"</script><!--", R"("</script><!--")", "</script><!--"},
        {"bad \xFF byte \xC3", R"("bad \ufffd byte \ufffd")", "bad \xEF\xBF\xBD byte \xEF\xBF\xBD"},
        {"\xF0\x9F\x98\x80 中", R"("\ud83d\ude00 \u4e2d")", "\xF0\x9F\x98\x80 中"},
        {long_text, "\"" + long_text + "\"", long_text},
    };
    for (const Case& c : cases) {
        // The same text goes out as a text value and as an attribute value, so both fields must
        // escape it alike.
        const std::string batch = patch_batch({{.op = Op::CreateText, .id = 7, .value = c.text},
                                               {.op = Op::SetAttribute, .id = 8, .name = "title", .value = c.text}});
        EXPECT_EQ(batch, "[1,7," + c.literal + ",2,8,\"title\"," + c.literal + "]") << c.literal.substr(0, 40);
        const auto list = nlohmann::json::parse(batch);
        // Indexes 2 and 6 are where the two texts sit in [1,7,text,2,8,"title",text].
        EXPECT_EQ(list[2].get<std::string>(), c.parsed);
        EXPECT_EQ(list[6].get<std::string>(), c.parsed);
    }
}

namespace {

// A list as a mount writes it: ul (class, then `items` li of one text each,
// the first li with a property), put before node 9 of the mount element.
orvan::reactive::PatchList list_mount(int items) {
    // The ul is node 10; each li is put into the ul and each text into its li, and only the first
    // li gets a property.
    orvan::reactive::PatchList out = {{.op = Op::CreateElement, .id = 10, .name = "ul"},
                                      {.op = Op::SetAttribute, .id = 10, .name = "class", .value = "a\"b"}};
    for (int i = 0; i < items; ++i) {
        // Item i has li id 11+2i and text id 12+2i, so 40 items use ids 10 to 90.
        const auto li = static_cast<orvan::reactive::NodeId>(11 + 2 * i);
        out.push_back({.op = Op::CreateElement, .id = li, .name = "li"});
        out.push_back({.op = Op::CreateText, .id = li + 1, .value = "项 " + std::to_string(i)});
        out.push_back({.op = Op::Insert, .id = li + 1, .parent = li});
        if (i == 0) out.push_back({.op = Op::SetProperty, .id = li, .name = "value", .value = "v"});
        out.push_back({.op = Op::Insert, .id = li, .parent = 10});
    }
    out.push_back({.op = Op::Insert, .id = 10, .parent = 0, .before = 9});
    return out;
}

}  // namespace

// A large fresh subtree is one Build: [8, parent, before, tree, ids in
// preorder]; small ones, and patches that are no mount, stay as they are.
TEST(PatchBatch, LargeMountsGoAsOneBuild) {
    // 40 items make 81 nodes, which is enough for a Build. The Remove added after the mount is
    // written on its own.
    orvan::reactive::PatchList patches = list_mount(40);
    patches.push_back({.op = Op::Remove, .id = 3});
    const auto batch = nlohmann::json::parse(patch_batch(patches));
    // Seven entries: 8, parent 0, before 9, the tree, the id list, then 7 and 3 for the Remove.
    ASSERT_EQ(batch.size(), 7u);
    EXPECT_EQ(batch[0], 8);
    EXPECT_EQ(batch[1], 0);
    EXPECT_EQ(batch[2], 9);
    const auto& tree = batch[3];
    // The tree holds the tag, the ul's attribute pair and one entry per li, 42 in all, and only
    // the first li carries its property object.
    ASSERT_EQ(tree.size(), 42u);
    EXPECT_EQ(tree[0], "ul");
    EXPECT_EQ(tree[1], nlohmann::json::parse(R"(["class","a\"b"])"));
    EXPECT_EQ(tree[2], nlohmann::json::parse(R"(["li",0,"项 0",{"value":"v"}])"));
    EXPECT_EQ(tree[41], nlohmann::json::parse(R"(["li",0,"项 39"])"));
    ASSERT_EQ(batch[4].size(), 81u);
    // The ids in preorder (ul, li, text, li, text…) here run 10 to 90 in a row.
    for (std::size_t k = 0; k < 81; ++k) EXPECT_EQ(batch[4][k], 10 + k);
    EXPECT_EQ(batch[5], 7);
    EXPECT_EQ(batch[6], 3);

    // 21 nodes: below the size that pays.
    const std::string small = patch_batch(list_mount(10));
    EXPECT_TRUE(small.starts_with(R"([0,10,"ul",2,10,"class",)")) << small.substr(0, 40);
    // A text put elsewhere than into its element: not one mount.
    patches = list_mount(40);
    // Patch 4 is the first text's Insert, and pointing it at node 0 breaks the subtree, so every
    // patch goes out singly.
    patches[4].parent = 0;
    EXPECT_TRUE(patch_batch(patches).starts_with(R"([0,10,"ul",)"));
}

namespace {

struct EventCase {
    const char* json;
    HostEvent expected;
};

// Compares all five fields one by one, so a failure names both the field and the message.
void expect_same(const HostEvent& got, const HostEvent& want, const char* json) {
    EXPECT_EQ(got.target, want.target) << json;
    EXPECT_EQ(got.type, want.type) << json;
    EXPECT_EQ(got.value, want.value) << json;
    EXPECT_EQ(got.button, want.button) << json;
    EXPECT_EQ(got.modified, want.modified) << json;
}

}  // namespace

// A missing value, button or modified flag defaults to "", 0 or false. Key order and whitespace do
// not matter, escapes are decoded, a surrogate pair becomes one four-byte character, each lone
// surrogate becomes U+FFFD, and unknown keys with scalar values are skipped.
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

// Rejected: non-objects, a missing target or type, a target that is negative, above 32 bits,
// fractional, zero-padded or a string, a numeric flag, an unterminated string, an unknown or short
// escape, a raw newline, trailing text, a missing comma, and an array under an unknown key.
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
