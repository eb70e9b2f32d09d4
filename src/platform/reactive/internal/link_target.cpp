/*
 * Turns a clicked link into the address to open. It reads the element's href, walks from the
 * component that built the link up through its ancestors to find the most recently provided link
 * base, and resolves the href against that base. When resolution fails, it logs a warning and
 * returns an empty string.
 */
#include "platform/reactive/internal/link_target.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <string_view>

#include "platform/text/uri_reference.hpp"

namespace orvan::reactive::detail {

namespace {

std::string_view href_of(const VElement& element) {
    for (const AttrItem& item : element.attrs) {
        // Only items with the attribute role count, so a property-only "href" is ignored; the
        // first matching item wins.
        if ((item.role & kAttribute) && item.name == "href") return item.value;
    }
    return {};
}

// The component's own base counts: a page sets it and renders its links.
const std::string* nearest_link_base(const Instance* from) {
    for (const Instance* at = from; at != nullptr; at = at->parent) {
        // Contexts are scanned newest first, so within one instance the last base provided wins
        // before any ancestor is consulted.
        for (auto it = at->contexts.rbegin(); it != at->contexts.rend(); ++it) {
            if (it->first == link_base_key()) return static_cast<const std::string*>(it->second);
        }
    }
    return nullptr;
}

}  // namespace

const void* link_base_key() {
    static const char key = 0;
    return &key;
}

std::string link_target(const VElement& link) {
    const std::string_view href = href_of(link);
    if (href.empty()) return {};
    const std::string* base = nearest_link_base(link.owner);
    if (auto target = text::resolve_reference(base != nullptr ? *base : std::string_view(), href)) {
        return *std::move(target);
    }
    spdlog::warn("not opening link {:?}: a relative link needs an http or https base, and {}", href,
                 base != nullptr && !base->empty() ? fmt::format("its base is {:?}", *base) : "it has none");
    return {};
}

}  // namespace orvan::reactive::detail
