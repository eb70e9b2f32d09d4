// The read document: what its views give back, how long they stay valid
// (moves, the text gone, the document gone), deep and big documents, and
// conversions from a view agreeing with those from an owned value.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/json/json_document.hpp"
#include "api/json/json_reader.hpp"
#include "api/json/json_value.hpp"
#include "api/records/convert_data.hpp"
#include "api/records/envelope.hpp"
#include "api/records/kernel_records.hpp"

namespace orvan::api {
namespace {

using json::Value;

// Reads the whole text through TextReader::read_document, and expect_end then rejects anything but
// whitespace after the value. A failure is only an EXPECT, so the test goes on and later checks on
// the returned document report the mismatch.
json::Document read_document(std::string_view text) {
    TextReader reader(text);
    json::Document document;
    EXPECT_TRUE(reader.read_document(document) && reader.expect_end()) << text << ": " << reader.error();
    return document;
}

// Each call lists its members already in ascending byte order, the order the reader gives an
// object's members.
Value object(std::vector<json::Member> members) { return Value{json::Object(std::move(members))}; }

struct Case {
    std::string_view text;
    Value expected;
};

class DocumentValues : public ::testing::TestWithParam<Case> {};

// The index check pins the variant alternative, so a number read as uint64_t cannot pass for an
// int64_t or a double that compares equal. The copy from to_value must match both by value and by
// alternative.
TEST_P(DocumentValues, ViewsAndCopyGiveTheValue) {
    const auto& [text, expected] = GetParam();
    const json::Document document = read_document(text);
    EXPECT_TRUE(document.root() == expected) << text;
    const Value copy = json::to_value(document.root());
    EXPECT_EQ(copy, expected) << text;
    EXPECT_EQ(copy.data.index(), expected.data.index()) << text;
}

// -9223372036854775808 cannot be written as a C++ literal, because 9223372036854775808 does not
// fit int64_t before it is negated, so the minimum is built as -9223372036854775807 - 1. The
// escaped text is built with an explicit length of 10 so its embedded NUL is kept: a, NUL, b,
// newline, quote and backslash make 6 bytes, and the surrogate pair adds 4 UTF-8 bytes.
INSTANTIATE_TEST_SUITE_P(
    Forms, DocumentValues,
    ::testing::Values(
        Case{"null", Value{}}, Case{"true", Value{true}}, Case{"false", Value{false}},
        Case{"0", Value{std::uint64_t{0}}}, Case{"18446744073709551615", Value{std::uint64_t{18446744073709551615u}}},
        Case{"-9223372036854775808", Value{std::int64_t{-9223372036854775807 - 1}}}, Case{"-0.0", Value{-0.0}},
        Case{"1.5e300", Value{1.5e300}},
        // Texts around the 14 bytes a node holds itself, and escaped ones.
        Case{R"("")", Value{""}}, Case{R"("abcdefghijklmn")", Value{"abcdefghijklmn"}},
        Case{R"("abcdefghijklmno")", Value{"abcdefghijklmno"}},
        Case{R"("a\u0000b\n\"\\\ud83d\ude00")", Value{std::string("a\0b\n\"\\\xF0\x9F\x98\x80", 10)}},
        Case{R"("中文说明文本，包含一些较长的内容")", Value{"中文说明文本，包含一些较长的内容"}},
        Case{"[]", Value{json::Array{}}}, Case{"{}", Value{json::Object{}}},
        Case{R"([1,[2,[]],{"a":[{}]}])",
             Value{json::Array{Value{std::uint64_t{1}},
                               Value{json::Array{Value{std::uint64_t{2}}, Value{json::Array{}}}},
                               object({{"a", Value{json::Array{Value{json::Object{}}}}}})}}},
        // Keys sorted by bytes, the last of a duplicate kept, also when their
        // first eight bytes agree or one is the other's beginning.
        Case{R"({"b":1,"a":2,"b":3})", object({{"a", Value{std::uint64_t{2}}}, {"b", Value{std::uint64_t{3}}}})},
        Case{R"({"abcdefgh2":1,"abcdefgh":2,"abcdefgh1":3,"abcdefgh2":4})",
             object({{"abcdefgh", Value{std::uint64_t{2}}},
                     {"abcdefgh1", Value{std::uint64_t{3}}},
                     {"abcdefgh2", Value{std::uint64_t{4}}}})},
        Case{R"({"a\u0000":1,"a":2,"\u00e9":3,"z":4})",
             object({{"a", Value{std::uint64_t{2}}},
                     {std::string("a\0", 2), Value{std::uint64_t{1}}},
                     {"z", Value{std::uint64_t{4}}},
                     {"\xC3\xA9", Value{std::uint64_t{3}}}})},
        Case{R"({"\u006b":"escaped key","k":"plain key"})", object({{"k", Value{"plain key"}}})}));

// find gives an empty result both for a missing key and when the view is not an object. A default
// View and the root of a default Document both report the null kind.
TEST(DocumentViews, FindAndKinds) {
    const json::Document document = read_document(R"({"n":-1,"s":"x","o":{"deep":[true]}})");
    const json::View root = document.root();
    EXPECT_EQ(root.kind(), json::Kind::object);
    EXPECT_EQ(root.size(), 3u);
    ASSERT_TRUE(root.find("n"));
    EXPECT_EQ(root.find("n")->negative_integer(), -1);
    EXPECT_FALSE(root.find("m"));
    EXPECT_FALSE(root.find("n")->find("n"));  // not an object
    const auto deep = root.find("o")->find("deep");
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->kind(), json::Kind::array);
    EXPECT_TRUE(deep->element(0).boolean());
    // Views are handles: copies point at the same node.
    const json::View again = *root.find("o");
    EXPECT_TRUE(again.same_node(*root.find("o")));
    EXPECT_EQ(json::View().kind(), json::Kind::null);
    EXPECT_EQ(json::Document().root().kind(), json::Kind::null);
}

// The text the document was read from may go; views into the document stay
// valid across its moves, and the moved-from document holds null.
TEST(DocumentLifetime, OutlivesItsTextAndKeepsViewsAcrossMoves) {
    // The text is held in a unique_ptr so that reset really frees it, while the views read
    // afterwards still give the long string. Key 0 is "key with a long name" because keys are
    // byte-sorted: 'k' < 'l' < 's'.
    auto text = std::make_unique<std::string>(R"({"long":"a text longer than fourteen bytes","short":"s","key with a long name":1})");
    json::Document document = read_document(*text);
    const json::View root = document.root();
    const json::View long_text = *root.find("long");
    text.reset();
    EXPECT_EQ(long_text.text(), "a text longer than fourteen bytes");
    EXPECT_EQ(root.key(0), "key with a long name");

    // Views taken before the move still read correctly and match the new owner's root node, so
    // moving hands over the node storage without relocating it.
    json::Document moved = std::move(document);
    EXPECT_EQ(long_text.text(), "a text longer than fourteen bytes");
    EXPECT_TRUE(moved.root().same_node(root));
    EXPECT_TRUE(document.root().is_null());  // NOLINT(bugprone-use-after-move): moved-from is null by design

    // Move assignment replaces a document that already holds [1], and the source is left holding
    // null.
    json::Document assigned = read_document("[1]");
    assigned = std::move(moved);
    EXPECT_EQ(assigned.root().find("short")->text(), "s");
    EXPECT_TRUE(moved.root().is_null());  // NOLINT(bugprone-use-after-move)
}

// A record keeps an owned copy of its JSON value: it outlives the document.
TEST(DocumentLifetime, ConvertedRecordsOwnTheirValues) {
    // The vector lives outside the block, so the envelope and its document are destroyed at the
    // closing brace, before the entries are checked.
    std::vector<AuditEntry> entries;
    {
        auto wrap = read_document_envelope(
            R"({"code":0,"message":"","data":[{"id":"a-1","kind":"k","subject":"a subject longer than fifteen",)"
            R"("payload":{"path":"C:\\Users\\demo\\file.txt","tags":["审计"]},"device_id":"d","blocked":true,"at_ms":5}]})");
        ASSERT_TRUE(wrap && wrap->data);
        auto converted = convert_data<std::vector<AuditEntry>>(wrap->data->root());
        ASSERT_TRUE(converted) << converted.error();
        entries = std::move(*converted);
    }
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].subject, "a subject longer than fifteen");
    EXPECT_EQ(entries[0].payload, object({{"path", Value{"C:\\Users\\demo\\file.txt"}},
                                          {"tags", Value{json::Array{Value{"审计"}}}}}));
}

// 127 levels read and copy; the 128th fails as before.
TEST(DocumentShapes, DeepestNestingReadsAndCopies) {
    // Each `[{"k":` opens 2 levels, so 63 of them open 126, and `[0]` adds the 127th. Each of
    // those prefixes is 6 bytes.
    std::string text;
    for (int i = 0; i < 63; ++i) text += R"([{"k":)";
    text += "[0]";
    for (int i = 0; i < 63; ++i) text += "}]";
    const json::Document document = read_document(text);
    json::View view = document.root();
    // Each step goes into the array's first element and then its "k" member, which reaches the
    // innermost [0] after 63 steps.
    for (int i = 0; i < 63; ++i) view = *view.element(0).find("k");
    EXPECT_EQ(view.element(0).unsigned_integer(), 0u);
    Value expected{json::Array{Value{std::uint64_t{0}}}};
    // The expected value is built from the inside out, wrapping the innermost array in {"k": ...}
    // and an array 63 times.
    for (int i = 0; i < 63; ++i) expected = Value{json::Array{object({{"k", std::move(expected)}})}};
    EXPECT_EQ(json::to_value(document.root()), expected);

    // The extra outer bracket makes the innermost `[` the 128th level. It sits at 0-based index 1
    // + 63*6 = 379, which is column 380.
    const std::string deeper = "[" + text + "]";
    TextReader reader(deeper);
    json::Document too_deep;
    EXPECT_FALSE(reader.read_document(too_deep));
    EXPECT_EQ(reader.error(), "recursion limit exceeded at line 1 column 380");
}

// Many chunks, a text larger than any chunk, and a wide object sorted by
// the general path: every value where it belongs.
TEST(DocumentShapes, BigDocumentsSpanManyChunks) {
    // The array holds 200000 small objects, then one 5 MiB text (5 << 20 bytes), then an object
    // whose 1000 keys are written k999 down to k0.
    std::string text = "[";
    constexpr int kElements = 200'000;
    for (int i = 0; i < kElements; ++i) {
        if (i) text += ',';
        text += R"({"id":)" + std::to_string(i) + R"(,"name":"element number )" + std::to_string(i) + R"("})";
    }
    const std::string huge(5 << 20, 'x');
    text += ",\"" + huge + "\",{";
    for (int i = 999; i >= 0; --i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + (i ? "," : "");
    text += "}]";
    const json::Document document = read_document(text);
    const json::View root = document.root();
    ASSERT_EQ(root.size(), static_cast<std::size_t>(kElements + 2));
    // Every 997th element is sampled to check that values far apart in the document landed in the
    // right place.
    for (int i = 0; i < kElements; i += 997) {
        EXPECT_EQ(root.element(i).find("id")->unsigned_integer(), static_cast<std::uint64_t>(i));
        EXPECT_EQ(root.element(i).find("name")->text(), "element number " + std::to_string(i));
    }
    EXPECT_EQ(root.element(kElements).text(), huge);
    const json::View wide = root.element(kElements + 1);
    ASSERT_EQ(wide.size(), 1000u);
    // A strict less-than on each neighbouring pair proves both byte order and that no key appears
    // twice. Byte order is not numeric order: "k10" sorts before "k2".
    for (std::size_t i = 1; i < wide.size(); ++i) EXPECT_LT(wide.key(i - 1), wide.key(i));
    EXPECT_EQ(wide.find("k500")->unsigned_integer(), 500u);
    // The 5 MiB text alone forces the reserve past 5 MiB.
    EXPECT_GT(document.reserved_bytes(), std::size_t{5} << 20);
    EXPECT_LE(document.used_bytes(), document.reserved_bytes());
}

// The same conversion rules over a view as over an owned value: results
// and error texts agree.
TEST(DocumentConversions, AgreeWithTheOwnedValue) {
    // The cases cover the object form and the positional array form, a wrongly typed field,
    // missing fields, a short array, a fractional at_ms, data that is not a list, and a list of
    // non-records.
    for (std::string_view data : {
             R"([{"id":"a","kind":"k","subject":"s","device_id":"d","blocked":false,"at_ms":1}])",
             R"([["a","k","s",{"x":[1,2]},"d",true,-3]])",
             R"([{"id":"a","kind":"k","subject":"s","device_id":"d","blocked":"no","at_ms":1}])",
             R"([{"id":"a"}])",
             R"([["a","k"]])",
             R"([{"id":"a","kind":"k","subject":"s","device_id":"d","blocked":false,"at_ms":1.5}])",
             R"({"not":"a list"})",
             R"(["a",1])",
         }) {
        // Each case is wrapped as the data of an envelope with code 0 and an empty message.
        const std::string text = std::string(R"({"code":0,"message":"","data":)") + std::string(data) + "}";
        const auto owned = read_envelope(text);
        const auto read = read_document_envelope(text);
        ASSERT_TRUE(owned && read && owned->data && read->data) << data;
        EXPECT_TRUE(*read->data == *owned->data) << data;
        const auto from_value = convert_data<std::vector<AuditEntry>>(*owned->data);
        const auto from_view = convert_data<std::vector<AuditEntry>>(read->data->root());
        // Whole results are compared, so when a conversion fails its error text must also match
        // the owned value's.
        EXPECT_EQ(from_view, from_value) << data;
        const auto list_from_value = convert_data<std::vector<Value>>(*owned->data);
        const auto list_from_view = convert_data<std::vector<Value>>(read->data->root());
        EXPECT_EQ(list_from_view, list_from_value) << data;
        EXPECT_EQ(convert_data<std::string>(read->data->root()), convert_data<std::string>(*owned->data)) << data;
    }
}

// Failed readings leave nothing behind for the next one on the thread.
TEST(DocumentReading, FailuresThenSuccessOnTheSameThread) {
    // Two broken envelopes: a trailing comma inside a nested object, and a string cut off at the
    // end of the text.
    for (std::string_view broken : {R"({"code":0,"message":"","data":[1,{"a":"b",]}})",
                                    R"({"code":0,"message":"","data":{"k":"unterminated)"}) {
        const auto failed = read_document_envelope(broken);
        ASSERT_FALSE(failed);
        // The document reader must fail with the owned reader's exact wording and position.
        EXPECT_EQ(failed.error(), read_envelope(broken).error());
    }
    const auto wrap = read_document_envelope(R"({"code":0,"message":"","data":{"b":[1],"a":"x"}})");
    ASSERT_TRUE(wrap && wrap->data);
    EXPECT_TRUE(*wrap->data == object({{"a", Value{"x"}}, {"b", Value{json::Array{Value{std::uint64_t{1}}}}}}));
    // A data member that is null gives an envelope with no document, rather than a document
    // holding null.
    const auto none = read_document_envelope(R"({"code":0,"message":"","data":null})");
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->data);
}

}  // namespace
}  // namespace orvan::api
