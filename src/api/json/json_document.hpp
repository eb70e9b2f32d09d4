// A read JSON value held compactly and read-only: every node and text of it
// in one arena the document owns (see json_arena.hpp), each node 16 bytes,
// texts of up to 14 bytes inside their node.
//
// The reader builds documents (TextReader::read_document); json::Value stays
// the owned tree that code builds and the writer writes. Texts are kept
// unescaped; an object's members are unique and in ascending byte order of
// their keys, the last of a duplicated key kept, as in json::Value.
//
// A View points into its document's arena: it stays valid while the
// document lives, moves of the document included, and no longer. It points
// into nothing else (not the text the document was read from).
//
//   json::Document document = ...;
//   json::View root = document.root();
//   if (auto id = root.find("id"); id && id->kind() == json::Kind::string) use(id->text());
//   json::Value owned = json::to_value(root);
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "api/json/json_arena.hpp"
#include "api/json/json_value.hpp"

namespace orvan::api {
class TextReader;
}

namespace orvan::api::json {

// The kinds of a value, in the order of json::Value's alternatives.
enum class Kind : std::uint8_t { null, boolean, unsigned_integer, negative_integer, floating, string, array, object };

namespace detail {

enum class Tag : std::uint8_t {
    null,
    false_value,
    true_value,
    unsigned_integer,
    negative_integer,
    floating,
    inline_text,  // up to 14 bytes, in the node itself (from its third byte on)
    text,         // in the arena
    array,        // `size` nodes
    object,       // `size` members, each a key node (a text) followed by its value
};

inline constexpr std::size_t kInlineText = 14;

// The tag is the low byte of `head`, which the first byte must be for an
// inline text's bytes to follow its size.
static_assert(std::endian::native == std::endian::little);

struct Node {
    // The tag in the low byte and the size (bytes, elements, members) above
    // it; an inline text's size is the second byte alone.
    std::uint64_t head = 0;
    union {
        std::uint64_t unsigned_value;
        std::int64_t signed_value;
        double float_value;
        const char* text;
        const Node* children;
    };

    Node() : unsigned_value(0) {}
    Tag tag() const { return static_cast<Tag>(head & 0xFF); }
    std::size_t size() const { return static_cast<std::size_t>(head >> 8); }
    static std::uint64_t make_head(Tag tag, std::size_t size) {
        return static_cast<std::uint64_t>(tag) | static_cast<std::uint64_t>(size) << 8;
    }
    const char* inline_bytes() const { return reinterpret_cast<const char*>(this) + 2; }
    char* inline_bytes() { return reinterpret_cast<char*>(this) + 2; }
    std::string_view text_view() const {
        if (tag() == Tag::inline_text) return std::string_view(inline_bytes(), static_cast<std::size_t>((head >> 8) & 0xFF));
        return std::string_view(text, size());
    }
};

static_assert(sizeof(Node) == 16);

}  // namespace detail

class View {
public:
    // A view of null, pointing into no document.
    View();
    explicit View(const detail::Node* node) : node_(node) {}

    [[nodiscard]] Kind kind() const { return kKinds[static_cast<std::size_t>(node_->tag())]; }
    [[nodiscard]] bool is_null() const { return node_->tag() == detail::Tag::null; }
    // Each of these reads a value of its kind only.
    [[nodiscard]] bool boolean() const { return node_->tag() == detail::Tag::true_value; }
    [[nodiscard]] std::uint64_t unsigned_integer() const { return node_->unsigned_value; }
    [[nodiscard]] std::int64_t negative_integer() const { return node_->signed_value; }
    [[nodiscard]] double floating() const { return node_->float_value; }
    [[nodiscard]] std::string_view text() const { return node_->text_view(); }

    // The elements of an array or the members of an object; 0 for the rest.
    [[nodiscard]] std::size_t size() const {
        const detail::Tag tag = node_->tag();
        return tag == detail::Tag::array || tag == detail::Tag::object ? node_->size() : 0;
    }
    [[nodiscard]] View element(std::size_t index) const { return View(node_->children + index); }
    [[nodiscard]] std::string_view key(std::size_t index) const { return node_->children[2 * index].text_view(); }
    [[nodiscard]] View member_value(std::size_t index) const { return View(node_->children + 2 * index + 1); }
    // Member lookup on an object; none for a missing key or a non-object.
    [[nodiscard]] std::optional<View> find(std::string_view key) const;

    // Whether both point at the same node.
    [[nodiscard]] bool same_node(View other) const { return node_ == other.node_; }

private:
    // By tag.
    static constexpr Kind kKinds[] = {Kind::null,     Kind::boolean, Kind::boolean, Kind::unsigned_integer,
                                      Kind::negative_integer, Kind::floating, Kind::string, Kind::string,
                                      Kind::array,    Kind::object};

    const detail::Node* node_;
};

class Document {
public:
    // A document holding null.
    Document() = default;
    // The moved-from document holds null; views into the moved one stay valid.
    Document(Document&& other) noexcept;
    Document& operator=(Document&& other) noexcept;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    [[nodiscard]] View root() const { return root_ ? View(root_) : View(); }
    // Bytes of the nodes and texts, and of the arena's chunks.
    [[nodiscard]] std::size_t used_bytes() const { return arena_.used_bytes(); }
    [[nodiscard]] std::size_t reserved_bytes() const { return arena_.reserved_bytes(); }

private:
    friend class orvan::api::TextReader;
    Document(Arena arena, const detail::Node* root) : arena_(std::move(arena)), root_(root) {}

    Arena arena_;
    const detail::Node* root_ = nullptr;
};

// An owned copy of the value, as the reader would have built it.
[[nodiscard]] Value to_value(View view);

// Same kind and contents (numbers of different forms differ, as in json::Value).
[[nodiscard]] bool operator==(View a, const Value& b);
[[nodiscard]] inline bool operator==(const Document& a, const Value& b) { return a.root() == b; }

}  // namespace orvan::api::json
