/*
 * Implements lookup and copying over the compact node layout. A default View points at one shared
 * static null node. find binary-searches an object's members, which are stored in ascending key
 * order. Moves carry the arena and the root pointer together. to_value and operator== walk a view
 * recursively against the owned json::Value tree, matching kinds by the variant's index.
 */
#include "api/json/json_document.hpp"

#include <algorithm>

namespace orvan::api::json {

namespace {

using detail::Node;
using detail::Tag;

// Shared by every default View, so node_ is never null and kind(), size() and find() work on it
// without checks.
const Node kNullNode{};

}  // namespace

View::View() : node_(&kNullNode) {}

std::optional<View> View::find(std::string_view key) const {
    if (node_->tag() != Tag::object) return std::nullopt;
    std::size_t low = 0;
    std::size_t high = node_->size();
    while (low < high) {
        // Lower bound search: for keys "a","c","d" and key "c", middle 1 gives high 1, then middle
        // 0 ("a" < "c") gives low 1, and key(1) matches.
        const std::size_t middle = low + (high - low) / 2;
        if (this->key(middle) < key) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    // Absent when every key is smaller (low reaches size) or the first key not smaller differs.
    if (low == node_->size() || this->key(low) != key) return std::nullopt;
    return member_value(low);
}

Document::Document(Document&& other) noexcept
    : arena_(std::move(other.arena_)), root_(std::exchange(other.root_, nullptr)) {}

Document& Document::operator=(Document&& other) noexcept {
    if (this != &other) {
        // Arena's move assignment releases this document's chunks first, which the old root
        // pointed into; root_ is replaced on the next line.
        arena_ = std::move(other.arena_);
        root_ = std::exchange(other.root_, nullptr);
    }
    return *this;
}

namespace {

// Builds in place, each element and member where it ends up. Recursion is
// bounded: documents are read at most 127 containers deep.
void copy_into(Value& out, View view) {
    switch (view.kind()) {
        // A fresh Value already holds its first alternative, null, so nothing is placed.
        case Kind::null: return;
        case Kind::boolean: out.data.emplace<bool>(view.boolean()); return;
        case Kind::unsigned_integer: out.data.emplace<std::uint64_t>(view.unsigned_integer()); return;
        case Kind::negative_integer: out.data.emplace<std::int64_t>(view.negative_integer()); return;
        case Kind::floating: out.data.emplace<double>(view.floating()); return;
        case Kind::string: out.data.emplace<std::string>(view.text()); return;
        case Kind::array: {
            auto& elements = out.data.emplace<Array>(view.size());
            for (std::size_t i = 0; i < elements.size(); ++i) copy_into(elements[i], view.element(i));
            return;
        }
        case Kind::object: {
            // Key and value nodes sit in pairs, so member i is read from child slots 2i and 2i+1.
            auto& members = out.data.emplace<Object>(view.size());
            for (std::size_t i = 0; i < members.size(); ++i) {
                members[i].key.assign(view.key(i));
                copy_into(members[i].value, view.member_value(i));
            }
            return;
        }
    }
}

}  // namespace

Value to_value(View view) {
    Value out;
    copy_into(out, view);
    return out;
}

bool operator==(View a, const Value& b) {
    // Kind's enumerators follow Value's alternatives, so the index compares kinds directly; an
    // unsigned 1 and a floating 1.0 differ here.
    if (static_cast<std::size_t>(a.kind()) != b.data.index()) return false;
    switch (a.kind()) {
        case Kind::null: return true;
        case Kind::boolean: return a.boolean() == std::get<bool>(b.data);
        case Kind::unsigned_integer: return a.unsigned_integer() == std::get<std::uint64_t>(b.data);
        case Kind::negative_integer: return a.negative_integer() == std::get<std::int64_t>(b.data);
        case Kind::floating: return a.floating() == std::get<double>(b.data);
        case Kind::string: return a.text() == std::get<std::string>(b.data);
        case Kind::array: {
            const auto& elements = std::get<Array>(b.data);
            if (a.size() != elements.size()) return false;
            for (std::size_t i = 0; i < elements.size(); ++i) {
                if (!(a.element(i) == elements[i])) return false;
            }
            return true;
        }
        case Kind::object: {
            const auto& members = std::get<Object>(b.data);
            if (a.size() != members.size()) return false;
            for (std::size_t i = 0; i < members.size(); ++i) {
                // Keys are compared by position, not looked up, so both sides must hold their
                // members in the same order.
                if (a.key(i) != members[i].key || !(a.member_value(i) == members[i].value)) return false;
            }
            return true;
        }
    }
    // Reached only for a kind value outside the enumerators.
    return false;
}

}  // namespace orvan::api::json
