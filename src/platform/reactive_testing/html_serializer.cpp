/*
 * Writes a HeadlessDocument subtree as HTML text by recursion: serialize_node() emits a text node
 * escaped, or raw under a raw-text parent, and an element as its tag, its attributes in stored
 * order, then its children and closing tag, which void elements lack. The public functions pick
 * the start: inner_html writes only the children, outer_html the node itself with its real
 * parent's tag.
 */
#include "platform/reactive_testing/html_serializer.hpp"

#include <array>

#include "platform/reactive_testing/headless_document.hpp"

namespace orvan::reactive {

namespace {

// The UTF-8 encoding of the no-break space, written out as &nbsp; in text and attributes alike.
constexpr std::string_view kNbsp = "\xC2\xA0";

// Text directly under these tags is written without escaping.
bool is_raw_text_parent(std::string_view tag) {
    static constexpr std::array<std::string_view, 8> kRaw = {"style",   "script",   "xmp",       "iframe",
                                                             "noembed", "noframes", "plaintext", "noscript"};
    for (std::string_view t : kRaw) {
        if (t == tag) return true;
    }
    return false;
}

// Escapes one character at a time so an inserted entity is never re-escaped; double quotes are
// escaped only in attributes, e.g. a"<b becomes a&quot;&lt;b as a value and a"&lt;b as text.
void escape_into(std::string& out, std::string_view text, bool attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '&') {
            out += "&amp;";
        } else if (text.substr(i, kNbsp.size()) == kNbsp) {
            out += "&nbsp;";
            // Skips the second byte of the no-break space just matched.
            ++i;
        } else if (attribute && c == '"') {
            out += "&quot;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else {
            out += c;
        }
    }
}

void serialize_node(const HeadlessDocument& document, NodeId id, std::string_view parent_tag, std::string& out);

void serialize_children(const HeadlessDocument& document, const HeadlessDocument::DocNode& node, std::string& out) {
    for (NodeId child : node.children) serialize_node(document, child, node.tag, out);
}

void serialize_node(const HeadlessDocument& document, NodeId id, std::string_view parent_tag, std::string& out) {
    const HeadlessDocument::DocNode* node = document.node(id);
    if (node == nullptr) return;
    if (node->is_text) {
        if (is_raw_text_parent(parent_tag)) {
            out += node->text;
        } else {
            escape_into(out, node->text, false);
        }
        return;
    }
    out += '<';
    out += node->tag;
    for (const auto& [name, value] : node->attributes) {
        out += ' ';
        out += name;
        out += "=\"";
        escape_into(out, value, true);
        out += '"';
    }
    out += '>';
    // Void elements end at the start tag; any children they hold are not written.
    if (is_void_element(node->tag)) return;
    serialize_children(document, *node, out);
    out += "</";
    out += node->tag;
    out += '>';
}

}  // namespace

bool is_void_element(std::string_view tag) {
    static constexpr std::array<std::string_view, 17> kVoid = {
        "area", "base", "basefont", "bgsound", "br",   "col",   "embed", "frame", "hr",
        "img",  "input", "keygen",  "link",    "meta", "param", "source", "track"};
    for (std::string_view t : kVoid) {
        if (t == tag) return true;
    }
    return tag == "wbr";
}

std::string escape_html_text(std::string_view text) {
    std::string out;
    escape_into(out, text, false);
    return out;
}

std::string escape_html_attribute(std::string_view value) {
    std::string out;
    escape_into(out, value, true);
    return out;
}

std::string serialize_inner_html(const HeadlessDocument& document, NodeId id) {
    std::string out;
    const HeadlessDocument::DocNode* node = document.node(id);
    // Text nodes, void elements and unknown ids have no inner HTML.
    if (node == nullptr || node->is_text || is_void_element(node->tag)) return out;
    serialize_children(document, *node, out);
    return out;
}

std::string serialize_outer_html(const HeadlessDocument& document, NodeId id) {
    std::string out;
    const HeadlessDocument::DocNode* node = document.node(id);
    if (node == nullptr) return out;
    // The parent's tag decides whether a text node is written raw; a detached node has none.
    std::string_view parent_tag;
    if (node->parent) {
        if (const auto* parent = document.node(*node->parent)) parent_tag = parent->tag;
    }
    serialize_node(document, id, parent_tag, out);
    return out;
}

}  // namespace orvan::reactive
