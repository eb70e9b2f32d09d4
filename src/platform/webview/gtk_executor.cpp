#include "platform/webview/gtk_executor.hpp"

#include <glib.h>

namespace orvan::webview {

GtkExecutor::GtkExecutor() {
    previous_ = async::installed_main_executor();
    async::set_main_executor(this);
}

GtkExecutor::~GtkExecutor() {
    async::set_main_executor(previous_);
    std::lock_guard lock(mutex_);
    if (source_ != 0) g_source_remove(source_);
    source_ = 0;
}

void GtkExecutor::post(std::move_only_function<void()> fn) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(fn));
    // One idle source at a time carries everything queued: the order of the
    // queue is the order of posting, whatever thread posted.
    if (source_ == 0) source_ = g_idle_add_full(G_PRIORITY_DEFAULT, run_queued, this, nullptr);
}

int GtkExecutor::run_queued(void* self) {
    auto* executor = static_cast<GtkExecutor*>(self);
    std::deque<std::move_only_function<void()>> batch;
    {
        std::lock_guard lock(executor->mutex_);
        batch.swap(executor->queue_);
        executor->source_ = 0;
    }
    // What these post goes to the next round, after the main loop has had
    // its turn (redraws, input).
    for (auto& fn : batch) fn();
    return G_SOURCE_REMOVE;
}

}  // namespace orvan::webview
