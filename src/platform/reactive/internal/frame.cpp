/*
 * Keeps one default-empty Frame per thread, which FrameScope swaps in and out, and two checked
 * accessors that make building elements or calling hooks outside a render fatal.
 */
#include "platform/reactive/internal/frame.hpp"

#include <fmt/format.h>

#include "platform/reactive/errors.hpp"

namespace orvan::reactive::detail {

Frame& current_frame() {
    thread_local Frame frame;
    return frame;
}

Arena& current_arena() {
    Arena* arena = current_frame().arena;
    if (arena == nullptr) fatal("elements can only be built while a component renders");
    return *arena;
}

Instance& rendering_instance(const char* what) {
    const Frame& frame = current_frame();
    if (!frame.rendering || frame.instance == nullptr) {
        fatal(fmt::format("{} can only be called while a component renders", what));
    }
    return *frame.instance;
}

}  // namespace orvan::reactive::detail
