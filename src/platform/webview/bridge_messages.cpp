#include "platform/webview/bridge_messages.hpp"

#include <charconv>
#include <cstdint>
#include <fmt/format.h>

#include "platform/text/hex_digit.hpp"
#include "platform/text/json_string.hpp"
#include "platform/text/utf8.hpp"

namespace orvan::webview {

using reactive::HostEvent;
using reactive::Patch;

namespace {

// The page's numbers for the operations (bootstrap_page.cpp reads them).
int op_code(Patch::Op op) {
    switch (op) {
        case Patch::Op::CreateElement: return 0;
        case Patch::Op::CreateText: return 1;
        case Patch::Op::SetAttribute: return 2;
        case Patch::Op::RemoveAttribute: return 3;
        case Patch::Op::SetProperty: return 4;
        case Patch::Op::SetText: return 5;
        case Patch::Op::Insert: return 6;
        case Patch::Op::Remove: return 7;
    }
    return -1;
}

void append_number(std::string& out, reactive::NodeId value) {
    out += ',';
    fmt::format_to(std::back_inserter(out), "{}", value);
}

// Ascii mode keeps the batch a valid script, and pure ASCII.
void append_text(std::string& out, const std::string& value) {
    out += ',';
    text::append_json_string(out, value, text::JsonStringMode::Ascii);
}

// A reader for the one flat object the page sends: string, integer and
// boolean members only.
class EventReader {
public:
    explicit EventReader(std::string_view text) : text_(text) {}

    std::expected<HostEvent, std::string> read() {
        HostEvent event;
        bool have_target = false, have_type = false;
        skip_space();
        if (!take('{')) return fail("expected '{'");
        skip_space();
        if (!take('}')) {
            for (;;) {
                skip_space();
                auto key = read_string();
                if (!key) return std::unexpected(key.error());
                skip_space();
                if (!take(':')) return fail("expected ':'");
                skip_space();
                if (*key == "target") {
                    auto number = read_integer(0, UINT32_MAX);
                    if (!number) return std::unexpected(number.error());
                    event.target = static_cast<reactive::NodeId>(*number);
                    have_target = true;
                } else if (*key == "type") {
                    auto type = read_string();
                    if (!type) return std::unexpected(type.error());
                    event.type = std::move(*type);
                    have_type = true;
                } else if (*key == "value") {
                    auto value = read_string();
                    if (!value) return std::unexpected(value.error());
                    event.value = std::move(*value);
                } else if (*key == "button") {
                    auto number = read_integer(INT32_MIN, INT32_MAX);
                    if (!number) return std::unexpected(number.error());
                    event.button = static_cast<int>(*number);
                } else if (*key == "modified") {
                    auto flag = read_bool();
                    if (!flag) return std::unexpected(flag.error());
                    event.modified = *flag;
                } else {
                    auto skipped = skip_value();
                    if (!skipped) return std::unexpected(skipped.error());
                }
                skip_space();
                if (take(',')) continue;
                if (take('}')) break;
                return fail("expected ',' or '}'");
            }
        }
        skip_space();
        if (pos_ != text_.size()) return fail("trailing characters");
        if (!have_target) return std::unexpected(std::string("missing \"target\""));
        if (!have_type) return std::unexpected(std::string("missing \"type\""));
        return event;
    }

private:
    std::unexpected<std::string> fail(std::string_view what) const {
        return std::unexpected(fmt::format("{} at {}", what, pos_));
    }

    void skip_space() {
        while (pos_ < text_.size() &&
               (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) {
            ++pos_;
        }
    }

    bool take(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    bool take_word(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    std::expected<bool, std::string> read_bool() {
        if (take_word("true")) return true;
        if (take_word("false")) return false;
        return fail("expected true or false");
    }

    std::expected<std::int64_t, std::string> read_integer(std::int64_t min, std::int64_t max) {
        const std::size_t start = pos_;
        if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
        const std::size_t digits = pos_;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
        if (pos_ == digits) return fail("expected an integer");
        if (text_[digits] == '0' && pos_ - digits > 1) return fail("leading zero");
        if (pos_ < text_.size() && (text_[pos_] == '.' || text_[pos_] == 'e' || text_[pos_] == 'E')) {
            return fail("expected an integer");
        }
        std::int64_t value = 0;
        auto [end, error] = std::from_chars(text_.data() + start, text_.data() + pos_, value);
        if (error != std::errc() || end != text_.data() + pos_ || value < min || value > max) {
            pos_ = start;
            return fail("integer out of range");
        }
        return value;
    }

    std::expected<unsigned, std::string> read_hex4() {
        if (text_.size() - pos_ < 4) return fail("truncated \\u escape");
        unsigned code = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text_[pos_++];
            const int digit = text::hex_digit_value(c);
            if (digit < 0) return fail("bad \\u escape");
            code = (code << 4) | static_cast<unsigned>(digit);
        }
        return code;
    }

    // JSON.stringify escapes a lone surrogate as \udXXX; it has no UTF-8
    // form and becomes U+FFFD.
    std::expected<void, std::string> read_escape(std::string& out) {
        if (pos_ >= text_.size()) return fail("truncated escape");
        const char c = text_[pos_++];
        switch (c) {
            case '"': out += '"'; return {};
            case '\\': out += '\\'; return {};
            case '/': out += '/'; return {};
            case 'b': out += '\b'; return {};
            case 'f': out += '\f'; return {};
            case 'n': out += '\n'; return {};
            case 'r': out += '\r'; return {};
            case 't': out += '\t'; return {};
            case 'u': break;
            default: --pos_; return fail("bad escape");
        }
        auto code = read_hex4();
        if (!code) return std::unexpected(code.error());
        if (*code >= 0xD800 && *code <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
            const std::size_t mark = pos_;
            pos_ += 2;
            auto low = read_hex4();
            if (!low) return std::unexpected(low.error());
            if (*low >= 0xDC00 && *low <= 0xDFFF) {
                text::append_utf8(out, 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00));
                return {};
            }
            pos_ = mark;  // the next escape stands on its own
        }
        text::append_utf8(out, (*code >= 0xD800 && *code <= 0xDFFF) ? 0xFFFD : *code);
        return {};
    }

    std::expected<std::string, std::string> read_string() {
        if (!take('"')) return fail("expected a string");
        std::string out;
        for (;;) {
            if (pos_ >= text_.size()) return fail("unterminated string");
            const char c = text_[pos_];
            if (c == '"') {
                ++pos_;
                return out;
            }
            if (static_cast<unsigned char>(c) < 0x20) return fail("control character in string");
            if (c == '\\') {
                ++pos_;
                auto escaped = read_escape(out);
                if (!escaped) return std::unexpected(escaped.error());
                continue;
            }
            const std::size_t run = text_.find_first_of("\"\\", pos_);
            const std::size_t end = run == std::string_view::npos ? text_.size() : run;
            std::size_t k = pos_;
            while (k < end && static_cast<unsigned char>(text_[k]) >= 0x20) ++k;
            out.append(text_.substr(pos_, k - pos_));
            pos_ = k;
        }
    }

    // Members the reader does not know: strings, numbers, booleans and null.
    std::expected<void, std::string> skip_value() {
        if (pos_ < text_.size() && text_[pos_] == '"') {
            auto skipped = read_string();
            if (!skipped) return std::unexpected(skipped.error());
            return {};
        }
        if (take_word("true") || take_word("false") || take_word("null")) return {};
        const std::size_t start = pos_;
        while (pos_ < text_.size() && std::string_view("+-.0123456789eE").find(text_[pos_]) != std::string_view::npos) {
            ++pos_;
        }
        if (pos_ == start) return fail("unsupported value");
        return {};
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

namespace {

// A fresh subtree this large goes as one Build (the page then keeps ids only
// for the nodes addressed again); smaller ones cost the page little as they are.
constexpr std::size_t kBuildNodes = 64;
constexpr std::size_t kNoTree = static_cast<std::size_t>(-1);

// A fresh element's mount as Differ::mount writes it, from `at`: its
// CreateElement, its SetAttributes, each child's mount ending in an Insert
// into it at the end, its SetProperties. Gives the index of the Insert that
// puts it in place (kNoTree when the patches are not one such mount) and
// counts its nodes.
std::size_t mount_end(const reactive::PatchList& patches, std::size_t at, std::size_t& nodes) {
    const std::size_t size = patches.size();
    const reactive::NodeId element = patches[at].id;
    ++nodes;
    ++at;
    while (at < size && patches[at].op == Patch::Op::SetAttribute && patches[at].id == element) ++at;
    for (;;) {
        if (at >= size) return kNoTree;
        const Patch& child = patches[at];
        if (child.op == Patch::Op::CreateText) {
            if (at + 1 >= size) return kNoTree;
            const Patch& insert = patches[at + 1];
            if (insert.op != Patch::Op::Insert || insert.id != child.id || insert.parent != element ||
                insert.before != 0) {
                return kNoTree;
            }
            ++nodes;
            at += 2;
        } else if (child.op == Patch::Op::CreateElement) {
            const std::size_t end = mount_end(patches, at, nodes);
            if (end == kNoTree || patches[end].parent != element || patches[end].before != 0) return kNoTree;
            at = end + 1;
        } else {
            break;
        }
    }
    while (at < size && patches[at].op == Patch::Op::SetProperty && patches[at].id == element) ++at;
    if (at < size && patches[at].op == Patch::Op::Insert && patches[at].id == element) return at;
    return kNoTree;
}

// Element `id`'s run of `op` patches from `at` as "<open>name<between>value,...<close>";
// false, and nothing written, when there is none.
bool append_pairs(std::string& out, const reactive::PatchList& patches, std::size_t& at, Patch::Op op,
                  reactive::NodeId id, std::string_view open, char between, char close) {
    if (patches[at].op != op || patches[at].id != id) return false;
    out += open;
    for (bool first = true; patches[at].op == op && patches[at].id == id; ++at, first = false) {
        if (!first) out += ',';
        text::append_json_string(out, patches[at].name, text::JsonStringMode::Ascii);
        out += between;
        text::append_json_string(out, patches[at].value, text::JsonStringMode::Ascii);
    }
    out += close;
    return true;
}

// An element of a Build: [tag, attributes or 0, children...], a text child
// as its string, an element's properties (set after its children, as a mount
// sets them) as an object after them; `at` moves past the element's patches.
void append_tree(std::string& out, const reactive::PatchList& patches, std::size_t& at, std::string& ids) {
    const Patch& created = patches[at++];
    append_number(ids, created.id);
    out += '[';
    text::append_json_string(out, created.name, text::JsonStringMode::Ascii);
    if (!append_pairs(out, patches, at, Patch::Op::SetAttribute, created.id, ",[", ',', ']')) out += ",0";
    for (;;) {
        const Patch& child = patches[at];
        if (child.op == Patch::Op::CreateText) {
            append_number(ids, child.id);
            append_text(out, child.value);
            at += 2;
        } else if (child.op == Patch::Op::CreateElement) {
            out += ',';
            append_tree(out, patches, at, ids);
        } else {
            break;
        }
    }
    append_pairs(out, patches, at, Patch::Op::SetProperty, created.id, ",{", ':', '}');
    out += ']';
    ++at;  // its Insert
}

void append_batch(std::string& out, const reactive::PatchList& patches) {
    out += '[';
    bool first = true;
    std::string ids;
    for (std::size_t at = 0; at < patches.size();) {
        const Patch& patch = patches[at];
        if (!first) out += ',';
        first = false;
        if (patch.op == Patch::Op::CreateElement) {
            std::size_t nodes = 0;
            const std::size_t end = mount_end(patches, at, nodes);
            if (end != kNoTree && nodes >= kBuildNodes) {
                const Patch& insert = patches[end];
                fmt::format_to(std::back_inserter(out), "8,{},{},", insert.parent, insert.before);
                ids.clear();
                append_tree(out, patches, at, ids);
                out += ",[";
                out.append(ids, 1);  // without its leading comma
                out += ']';
                continue;
            }
        }
        fmt::format_to(std::back_inserter(out), "{},{}", op_code(patch.op), patch.id);
        switch (patch.op) {
            case Patch::Op::CreateElement:
            case Patch::Op::RemoveAttribute:
                append_text(out, patch.name);
                break;
            case Patch::Op::CreateText:
            case Patch::Op::SetText:
                append_text(out, patch.value);
                break;
            case Patch::Op::SetAttribute:
            case Patch::Op::SetProperty:
                append_text(out, patch.name);
                append_text(out, patch.value);
                break;
            case Patch::Op::Insert:
                append_number(out, patch.parent);
                append_number(out, patch.before);
                break;
            case Patch::Op::Remove:
                break;
        }
        ++at;
    }
    out += ']';
}

}  // namespace

std::string patch_batch(const reactive::PatchList& patches) {
    std::string out;
    append_batch(out, patches);
    return out;
}

std::string patch_script(const reactive::PatchList& patches) {
    std::string out = "orvan.apply(";
    append_batch(out, patches);
    out += ')';
    return out;
}

std::expected<HostEvent, std::string> parse_host_event(std::string_view json) {
    return EventReader(json).read();
}

}  // namespace orvan::webview
