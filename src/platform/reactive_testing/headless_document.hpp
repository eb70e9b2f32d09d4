// HeadlessDocument: an in-memory document that applies the patch stream, for
// tests and benchmarks.
//
// It behaves like the web view's document where the console can see it:
// tags and attribute names are lower-cased as an HTML document does,
// attributes keep the order in which they were first set, properties (an
// input's value, a check box's state) are kept apart from attributes, and
// inner_html() follows the serialisation browsers use for innerHTML. A patch
// that does not fit the document (an unknown id, a parent that is not one)
// is recorded in errors() and skipped.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/reactive/host.hpp"
#include "platform/reactive/patch.hpp"

namespace orvan::reactive {

class HeadlessDocument final : public Host {
public:
    struct DocNode {
        bool is_text = false;
        std::string tag;  // elements
        std::string text;  // text nodes
        std::vector<std::pair<std::string, std::string>> attributes;
        std::vector<std::pair<std::string, std::string>> properties;
        std::vector<NodeId> children;
        std::optional<NodeId> parent;
    };

    HeadlessDocument();

    void apply(const PatchList& patches) override;
    void open_external(const std::string& href) override;

    // The mount element's content, as innerHTML gives it.
    std::string inner_html(NodeId id = kMountRoot) const;
    std::string outer_html(NodeId id) const;

    const DocNode* node(NodeId id) const;
    // Like textContent: the texts of all descendants, in order.
    std::string text_content(NodeId id) const;
    std::optional<std::string> attribute(NodeId id, std::string_view name) const;
    std::optional<std::string> property(NodeId id, std::string_view name) const;
    // What a user's typing does to an input: changes the property only.
    void set_property(NodeId id, std::string_view name, std::string value);
    // Elements under `root` (not itself), in document order.
    std::vector<NodeId> descendants(NodeId root = kMountRoot) const;

    // Keep a copy of each batch applied, for tests that look at the patches.
    void record_batches(bool on) { record_batches_ = on; }
    const std::vector<PatchList>& batches() const { return batches_; }

    const std::vector<std::string>& opened_external() const { return opened_external_; }
    const std::vector<std::string>& errors() const { return errors_; }
    std::size_t apply_calls() const { return apply_calls_; }
    std::size_t patches_applied() const { return patches_applied_; }
    // Nodes the document holds, the mount element included.
    std::size_t node_count() const { return nodes_.size(); }

private:
    void apply_one(const Patch& patch);
    DocNode* find(NodeId id, const Patch& patch);
    void detach(NodeId id);
    void forget(NodeId id);
    void error(const Patch& patch, std::string_view what);

    std::unordered_map<NodeId, DocNode> nodes_;
    std::vector<std::string> opened_external_;
    std::vector<std::string> errors_;
    bool record_batches_ = false;
    std::vector<PatchList> batches_;
    std::size_t apply_calls_ = 0;
    std::size_t patches_applied_ = 0;
};

}  // namespace orvan::reactive
