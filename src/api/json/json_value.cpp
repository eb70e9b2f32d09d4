/*
 * Looks up object members by binary search over key-sorted members, and builds such objects from
 * any member list, where a later duplicate key replaces an earlier one.
 */
#include "api/json/json_value.hpp"

#include <algorithm>

namespace orvan::api::json {

const Value* Value::find(std::string_view key) const {
    const auto* object = get_if<Object>();
    if (!object) return nullptr;
    // The binary search needs the Object sorted by key, as make_object leaves it; otherwise a key
    // that is present may be missed.
    auto it = std::lower_bound(object->begin(), object->end(), key,
                               [](const Member& m, std::string_view k) { return m.key < k; });
    if (it == object->end() || it->key != key) return nullptr;
    return &it->value;
}

bool operator==(const Value& a, const Value& b) { return a.data == b.data; }

Object make_object(std::vector<Member> members) {
    // Stable sort keeps text order among equal keys, so the last one is the survivor.
    std::stable_sort(members.begin(), members.end(),
                     [](const Member& x, const Member& y) { return x.key < y.key; });
    Object out;
    out.reserve(members.size());
    for (auto& m : members) {
        // Equal keys sit next to each other after sorting, so only the last kept member needs
        // checking.
        if (!out.empty() && out.back().key == m.key) {
            out.back().value = std::move(m.value);
        } else {
            out.push_back(std::move(m));
        }
    }
    return out;
}

}  // namespace orvan::api::json
