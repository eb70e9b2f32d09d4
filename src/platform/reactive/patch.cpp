/*
 * Maps each patch operation to its enumerator's name as a string.
 */
#include "platform/reactive/patch.hpp"

namespace orvan::reactive {

const char* op_name(Patch::Op op) {
    switch (op) {
        case Patch::Op::CreateElement: return "CreateElement";
        case Patch::Op::CreateText: return "CreateText";
        case Patch::Op::SetAttribute: return "SetAttribute";
        case Patch::Op::RemoveAttribute: return "RemoveAttribute";
        case Patch::Op::SetProperty: return "SetProperty";
        case Patch::Op::SetText: return "SetText";
        case Patch::Op::Insert: return "Insert";
        case Patch::Op::Remove: return "Remove";
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an
    // out-of-range integer.
    return "Unknown";
}

}  // namespace orvan::reactive
