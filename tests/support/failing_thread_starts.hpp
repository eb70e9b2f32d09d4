// While one of these lives, no new thread of the process can start: the
// default stack size asks for more address space than a process has, so
// pthread_create fails with EAGAIN (and std::thread throws), as when the
// system has no threads left to give.
//
//   FailingThreadStarts no_threads;
//   ASSERT_TRUE(no_threads.active());
#pragma once

#include <pthread.h>

#include <cstddef>

namespace orvan::testing {

class FailingThreadStarts {
public:
    FailingThreadStarts() {
        saved_ok_ = ::pthread_getattr_default_np(&saved_) == 0;
        pthread_attr_t huge;
        ::pthread_attr_init(&huge);
        active_ = saved_ok_ && ::pthread_attr_setstacksize(&huge, std::size_t{1} << 50) == 0 &&
                  ::pthread_setattr_default_np(&huge) == 0;
        ::pthread_attr_destroy(&huge);
    }
    ~FailingThreadStarts() {
        if (!saved_ok_) return;
        (void)::pthread_setattr_default_np(&saved_);
        ::pthread_attr_destroy(&saved_);
    }
    FailingThreadStarts(const FailingThreadStarts&) = delete;
    FailingThreadStarts& operator=(const FailingThreadStarts&) = delete;

    bool active() const { return active_; }

private:
    pthread_attr_t saved_{};
    bool saved_ok_ = false;
    bool active_ = false;
};

}  // namespace orvan::testing
