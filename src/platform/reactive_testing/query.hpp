// Query: which elements of a headless document a test means.
//
//   query().tag("button").text("登录")
//   query().cls("nav-link").attr("aria-current", "page")
//   query().attr("disabled")                       // the attribute is present
//
// Every condition given must hold. cls() wants each of its space-separated
// classes among the element's classes; text() compares the whole text
// content, text_contains() a part of it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/reactive/patch.hpp"

namespace orvan::reactive {

class HeadlessDocument;

class Query {
public:
    Query tag(std::string tag) const;
    Query id(std::string id) const;
    Query cls(std::string classes) const;
    Query text(std::string text) const;
    Query text_contains(std::string part) const;
    Query attr(std::string name) const;
    Query attr(std::string name, std::string value) const;

    bool matches(const HeadlessDocument& document, NodeId id) const;

private:
    std::optional<std::string> tag_;
    std::optional<std::string> text_;
    std::optional<std::string> text_part_;
    std::vector<std::string> classes_;
    std::vector<std::pair<std::string, std::optional<std::string>>> attrs_;
};

// Matches every element.
inline Query query() { return {}; }

}  // namespace orvan::reactive
