// Scripted routes in front of the local service's audit trail and orders,
// switched between the service's own answer and a long list, for the list
// benchmarks.
//
//   auto lists = std::make_shared<ListRoutes>();
//   auto console = HeadlessConsole::start([lists](auto& service, auto& local) { lists->install(service, local); });
//   lists->audit_entries = 5000;   // the next audit load answers 5,000 entries
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "local_service/server.hpp"

namespace orvan::bench {

class ListRoutes {
public:
    // 0: the local service answers.
    std::atomic<int> audit_entries{0};
    std::atomic<int> orders{0};

    void install(local_service::Server& service, local_service::LocalService& local);

    // The body a list of that length is answered with (made once).
    [[nodiscard]] const std::string& audit_body(int count);
    [[nodiscard]] const std::string& orders_body(int count);

private:
    std::mutex mutex_;
    std::map<int, std::string> audit_bodies_;
    std::map<int, std::string> order_bodies_;
};

}  // namespace orvan::bench
