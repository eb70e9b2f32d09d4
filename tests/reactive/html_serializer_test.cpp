// The headless document against the innerHTML rules of browsers, and its
// checks on the patch stream.
#include <gtest/gtest.h>

#include "platform/reactive_testing/headless_document.hpp"
#include "platform/reactive_testing/html_serializer.hpp"

using namespace orvan::reactive;
using Op = Patch::Op;

namespace {

// Builds a Patch in its field order (op, id, parent, before, name, value). Parent and before
// default to 0, and the helpers below fill only the fields their op reads.
Patch make(Op op, NodeId id, std::string name = {}, std::string value = {}, NodeId parent = 0, NodeId before = 0) {
    Patch p{op, id, parent, before, std::move(name), std::move(value)};
    return p;
}
Patch element(NodeId id, std::string tag) { return make(Op::CreateElement, id, std::move(tag)); }
Patch text_node(NodeId id, std::string text) { return make(Op::CreateText, id, {}, std::move(text)); }
// Parent 0 is the mount element, and a before of 0 appends: insert(2, 1) then insert(3, 1) put 3
// after 2.
Patch insert(NodeId id, NodeId parent, NodeId before = 0) { return make(Op::Insert, id, {}, {}, parent, before); }
Patch set_attr(NodeId id, std::string name, std::string value) { return make(Op::SetAttribute, id, std::move(name), std::move(value)); }

}  // namespace

TEST(HtmlSerializer, EscapesTextAndAttributesLikeInnerHtml) {
    struct Case {
        const char* text;
        const char* as_text;
        const char* as_attribute;
    };
    // Attribute escaping differs from text escaping only for double quotes; single quotes stay as
    // they are. The bytes C2 A0 (U+00A0) become &nbsp; in both, other non-ASCII text passes
    // through unchanged, and an existing entity is escaped again, so "&amp;" gives "&amp;amp;".
    const Case cases[] = {
        {"a & b", "a &amp; b", "a &amp; b"},
        {"<script>", "&lt;script&gt;", "&lt;script&gt;"},
        {"\"quoted\" 'single'", "\"quoted\" 'single'", "&quot;quoted&quot; 'single'"},
        {"no\xC2\xA0" "break", "no&nbsp;break", "no&nbsp;break"},
        {"中文 ✓ ⚠", "中文 ✓ ⚠", "中文 ✓ ⚠"},
        {"&amp;", "&amp;amp;", "&amp;amp;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escape_html_text(c.text), c.as_text) << c.text;
        EXPECT_EQ(escape_html_attribute(c.text), c.as_attribute) << c.text;
    }
}

TEST(HtmlSerializer, RawTextVoidElementsAndAttributeOrder) {
    HeadlessDocument doc;
    // Tag and attribute names are lowercased, so "ID" and then "id" write one attribute that keeps
    // its first position and takes the last value, "again". Children of style and script come out
    // raw, while the child of textarea is escaped. SetProperty leaves the serialized value
    // attribute alone, and the void elements input and br get no closing tag.
    doc.apply({
        element(1, "STYLE"), text_node(2, "a > b { content: \"&\"; }"), insert(2, 1), insert(1, 0),
        element(3, "div"), set_attr(3, "ID", "main"), set_attr(3, "class", "x"), set_attr(3, "id", "again"),
        insert(3, 0),
        element(4, "input"), set_attr(4, "value", "v"), make(Op::SetProperty, 4, "value", "typed"), insert(4, 3),
        element(5, "br"), insert(5, 3),
        element(6, "textarea"), text_node(7, "<kept>"), insert(7, 6), insert(6, 3),
        element(8, "script"), text_node(9, "if (a < b && c) {}"), insert(9, 8), insert(8, 0),
    });
    EXPECT_TRUE(doc.errors().empty());
    EXPECT_EQ(doc.inner_html(),
              "<style>a > b { content: \"&\"; }</style>"
              "<div id=\"again\" class=\"x\"><input value=\"v\"><br><textarea>&lt;kept&gt;</textarea></div>"
              "<script>if (a < b && c) {}</script>");
    EXPECT_EQ(doc.property(4, "value"), "typed");
    EXPECT_EQ(doc.outer_html(4), "<input value=\"v\">");
}

// An attribute that is removed and set again moves to the end, so class now comes before href.
TEST(HtmlSerializer, RemovedAndReaddedAttributeGoesToTheEnd) {
    HeadlessDocument doc;
    doc.apply({element(1, "a"), set_attr(1, "href", "/"), set_attr(1, "class", "c"), insert(1, 0)});
    doc.apply({make(Op::RemoveAttribute, 1, "href"), set_attr(1, "href", "/x")});
    EXPECT_EQ(doc.inner_html(), "<a class=\"c\" href=\"/x\"></a>");
}

TEST(HeadlessDocument, InsertMovesAndRemoveForgetsTheSubtree) {
    HeadlessDocument doc;
    doc.apply({element(1, "ul"), element(2, "li"), element(3, "li"), text_node(4, "a"), insert(4, 2),
               insert(2, 1), insert(3, 1), insert(1, 0)});
    // Inserting a node that is already placed moves it: 3 now goes before 2 rather than being
    // copied.
    doc.apply({insert(3, 1, 2)});
    EXPECT_EQ(doc.inner_html(), "<ul><li></li><li>a</li></ul>");
    // Removing 2 also drops its text child 4, so looking up 4 afterwards gives null.
    doc.apply({make(Op::Remove, 2)});
    EXPECT_EQ(doc.inner_html(), "<ul><li></li></ul>");
    EXPECT_EQ(doc.node(4), nullptr);
    EXPECT_EQ(doc.node_count(), 3u);
    EXPECT_TRUE(doc.errors().empty());
}

TEST(HeadlessDocument, RecordsPatchesThatDoNotFit) {
    HeadlessDocument doc;
    // Each failing patch is recorded and skipped, and the rest of the batch still runs. There are
    // six failures: the duplicate id, unknown node 9, an insert into text node 2, SetText on an
    // element, inserting 1 into itself, and removing the mount element 0. Because insert(3, 0, 1)
    // succeeds, the p lands before the div.
    doc.apply({
        element(1, "div"),
        element(1, "div"),              // id taken
        insert(9, 0),                   // unknown node
        text_node(2, "t"),
        insert(1, 2),                   // into a text node
        make(Op::SetText, 1, {}, "x"),  // not a text node
        insert(1, 0), element(3, "p"),
        insert(3, 0, 1), insert(1, 1),  // fine, then into itself
        make(Op::Remove, 0),            // the mount element
    });
    EXPECT_EQ(doc.errors().size(), 6u);
    EXPECT_EQ(doc.inner_html(), "<p></p><div></div>");
}
