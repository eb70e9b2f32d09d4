// A gate in front of a route's answer: requests that reach it wait at the
// server until release(), and the service watches their connections
// meanwhile, so a test can see a client hang up on a request still waiting.
//
//   auto hold = service.hold("GET", "/api/slow", Answer::data("1"));
//   ... start the request ...
//   ASSERT_TRUE(hold->wait_arrived(1, 5s));
//   ... drop the task ...
//   EXPECT_TRUE(hold->wait_closed_by_client(1, 5s));
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace orvan::local_service {

class Hold {
public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    // Every request held now and every later one gets its answer.
    void release();
    [[nodiscard]] bool released() const;

    // Requests that have reached the gate.
    [[nodiscard]] std::size_t arrived() const;
    // Held requests whose client closed the connection before release().
    [[nodiscard]] std::size_t closed_by_client() const;

    [[nodiscard]] bool wait_arrived(std::size_t count, std::chrono::milliseconds limit) const;
    [[nodiscard]] bool wait_closed_by_client(std::size_t count, std::chrono::milliseconds limit) const;

    enum class Outcome { Released, ClientClosed, Stopped };
    // Called by the service on the connection's thread: blocks until
    // release(), the client's hang-up on `connection`, or `stop_event`
    // becoming readable.
    Outcome wait(int connection, int stop_event);

private:
    int release_event_;  // an eventfd that turns readable, for good, at release()
    std::atomic<bool> released_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::size_t arrived_ = 0;
    std::size_t closed_by_client_ = 0;
};

}  // namespace orvan::local_service
