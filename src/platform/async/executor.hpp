// The main-thread executor: where every coroutine of the program resumes.
//
// Code on other threads never touches program state; it hands a callback to
// the main executor with post(), and the host (the GTK main loop in the
// window, a plain queue in tests) runs it on the main thread.
#pragma once

#include <functional>

namespace orvan::async {

class Executor {
public:
    virtual ~Executor() = default;

    // Thread-safe. Runs `fn` later on the main thread, in posting order.
    virtual void post(std::move_only_function<void()> fn) = 0;

    // Bracket work running off the main thread that will post back when it
    // ends, so a headless host can tell "idle" from "waiting on the network".
    virtual void work_started() {}
    virtual void work_finished() {}
};

// The executor of this process. Set once by the host before any task runs.
Executor& main_executor();
void set_main_executor(Executor* executor);
// The installed executor, or nullptr.
Executor* installed_main_executor();

}  // namespace orvan::async
