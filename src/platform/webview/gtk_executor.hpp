// The main executor of the window: callbacks posted from any thread run on
// the GTK main loop's thread, in posting order.
//
//   GtkExecutor executor;            // on the main thread; installs itself
//   executor.post([] { ... });       // from any thread
//   gtk_main();                      // runs them
#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "platform/async/executor.hpp"

namespace orvan::webview {

class GtkExecutor final : public async::Executor {
public:
    // Installs itself as the main executor for its lifetime (the previous
    // one comes back afterwards). Runs its callbacks on GLib's default main
    // context, which gtk_main() drives.
    GtkExecutor();
    ~GtkExecutor() override;
    GtkExecutor(const GtkExecutor&) = delete;
    GtkExecutor& operator=(const GtkExecutor&) = delete;

    void post(std::move_only_function<void()> fn) override;

private:
    static int run_queued(void* self);

    std::mutex mutex_;
    std::deque<std::move_only_function<void()>> queue_;
    unsigned source_ = 0;  // the pending idle source, 0 when none
    async::Executor* previous_ = nullptr;
};

}  // namespace orvan::webview
