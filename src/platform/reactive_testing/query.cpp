/*
 * Builds element queries as immutable values and tests one document node against them. Each
 * builder copies the query and adds one condition, so a shared base query can be extended without
 * changing it. matches() rejects missing ids and text nodes, then checks tag, classes, attributes
 * and text content in that order, returning false at the first condition that fails.
 */
#include "platform/reactive_testing/query.hpp"

#include <algorithm>

#include "platform/reactive_testing/headless_document.hpp"

namespace orvan::reactive {

namespace {

// Splits on the five HTML whitespace characters, so runs and leading or trailing whitespace give
// no empty entries: " a  b\t" gives {"a", "b"}, and an empty or all-space text gives an empty
// list.
std::vector<std::string> split_classes(std::string_view text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t begin = text.find_first_not_of(" \t\n\f\r", at);
        if (begin == std::string_view::npos) break;
        std::size_t end = text.find_first_of(" \t\n\f\r", begin);
        if (end == std::string_view::npos) end = text.size();
        out.emplace_back(text.substr(begin, end - begin));
        at = end;
    }
    return out;
}

}  // namespace

Query Query::tag(std::string tag) const {
    Query q = *this;
    q.tag_ = std::move(tag);
    return q;
}

// An id condition is an exact-value attribute condition, so it adds to attrs_ like attr() does.
Query Query::id(std::string id) const { return attr("id", std::move(id)); }

// Classes are appended, so repeated cls() calls add their classes to those already required.
Query Query::cls(std::string classes) const {
    Query q = *this;
    for (auto& c : split_classes(classes)) q.classes_.push_back(std::move(c));
    return q;
}

Query Query::text(std::string text) const {
    Query q = *this;
    q.text_ = std::move(text);
    return q;
}

Query Query::text_contains(std::string part) const {
    Query q = *this;
    q.text_part_ = std::move(part);
    return q;
}

Query Query::attr(std::string name) const {
    Query q = *this;
    q.attrs_.emplace_back(std::move(name), std::nullopt);
    return q;
}

Query Query::attr(std::string name, std::string value) const {
    Query q = *this;
    q.attrs_.emplace_back(std::move(name), std::move(value));
    return q;
}

bool Query::matches(const HeadlessDocument& document, NodeId id) const {
    const HeadlessDocument::DocNode* node = document.node(id);
    if (node == nullptr || node->is_text) return false;
    if (tag_ && node->tag != *tag_) return false;
    // An element without a class attribute reads as having no classes, so any required class fails
    // it.
    if (!classes_.empty()) {
        auto have = split_classes(document.attribute(id, "class").value_or(""));
        for (const auto& c : classes_) {
            if (std::find(have.begin(), have.end(), c) == have.end()) return false;
        }
    }
    // A condition without a value needs only presence: attr("disabled") matches disabled="", while
    // attr("disabled", "true") does not.
    for (const auto& [name, value] : attrs_) {
        auto found = document.attribute(id, name);
        if (!found || (value && *found != *value)) return false;
    }
    // The text content is fetched only when some text condition exists, and only once for both
    // checks.
    if (text_ || text_part_) {
        std::string content = document.text_content(id);
        if (text_ && content != *text_) return false;
        if (text_part_ && content.find(*text_part_) == std::string::npos) return false;
    }
    return true;
}

}  // namespace orvan::reactive
