/*
 * Each waiting request counts itself as arrived, then polls the release eventfd, the service's
 * stop event and its own connection until one fires. release() sets an atomic flag and writes to
 * the eventfd, which is never read, so every current and later poll sees it readable. The counters
 * sit under one mutex, and a condition variable wakes wait_arrived and wait_closed_by_client,
 * which return false if the limit passes first.
 */
#include "local_service/hold.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace orvan::local_service {

Hold::Hold() : release_event_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // Without the eventfd no waiter could be woken, so construction aborts the process.
    if (release_event_ < 0) std::abort();
}

Hold::~Hold() { ::close(release_event_); }

void Hold::release() {
    released_.store(true);
    // Never read back, so it stays readable and wakes every waiter.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(release_event_, &one, sizeof one);
}

bool Hold::released() const { return released_.load(); }

std::size_t Hold::arrived() const {
    std::lock_guard lock(mutex_);
    return arrived_;
}

std::size_t Hold::closed_by_client() const {
    std::lock_guard lock(mutex_);
    return closed_by_client_;
}

bool Hold::wait_arrived(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return arrived_ >= count; });
}

bool Hold::wait_closed_by_client(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return closed_by_client_ >= count; });
}

Hold::Outcome Hold::wait(int connection, int stop_event) {
    {
        std::lock_guard lock(mutex_);
        ++arrived_;
    }
    changed_.notify_all();
    // POLLRDHUP reports the client's FIN even though its request bytes were
    // all read; POLLHUP and POLLERR come by themselves.
    pollfd watched[3] = {
        {release_event_, POLLIN, 0},
        {stop_event, POLLIN, 0},
        {connection, POLLRDHUP, 0},
    };
    for (;;) {
        // Checked before every poll, so a request arriving after release() returns without
        // polling.
        if (released_.load()) return Outcome::Released;
        const int ready = ::poll(watched, 3, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return Outcome::Stopped;
        // When several descriptors are ready in one poll, release wins over stop, and stop over
        // the client's hang-up.
        if (watched[0].revents & POLLIN) return Outcome::Released;
        if (watched[1].revents & POLLIN) return Outcome::Stopped;
        if (watched[2].revents & (POLLRDHUP | POLLHUP | POLLERR)) {
            {
                std::lock_guard lock(mutex_);
                ++closed_by_client_;
            }
            changed_.notify_all();
            return Outcome::ClientClosed;
        }
    }
}

}  // namespace orvan::local_service
