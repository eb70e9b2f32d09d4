// What the code running right now belongs to: the component rendering or
// handling an event, the observer that signal reads subscribe, and the arena
// that element builders allocate from. Saved and restored around every
// render, listener call and task start.
#pragma once

namespace orvan::reactive::detail {

class Arena;
class Instance;
class Observer;
class RuntimeCore;

struct Frame {
    RuntimeCore* runtime = nullptr;
    Instance* instance = nullptr;
    Observer* observer = nullptr;
    Arena* arena = nullptr;
    bool rendering = false;
};

Frame& current_frame();

class FrameScope {
public:
    explicit FrameScope(const Frame& frame) : saved_(current_frame()) { current_frame() = frame; }
    ~FrameScope() { current_frame() = saved_; }
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;

private:
    Frame saved_;
};

// The arena of the render in progress; a programming error outside a render.
Arena& current_arena();

// The component rendering now (for hooks), or fatal with `what` in the message.
Instance& rendering_instance(const char* what);

}  // namespace orvan::reactive::detail
