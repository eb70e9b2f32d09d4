// The subscription graph under signals and resources.
//
// A Cell is something that can change (a state cell, a resource's value);
// an Observer is something that must run again when it does (a component's
// render, a resource's loader). Reading a cell while an observer runs
// subscribes that observer; an observer drops all its subscriptions before
// it runs again, so it follows exactly what its last run read.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace orvan::reactive::detail {

class Cell;

class Observer {
public:
    virtual void on_source_changed() = 0;
    void clear_sources();

protected:
    Observer();
    virtual ~Observer();
    Observer(const Observer&) = delete;
    Observer& operator=(const Observer&) = delete;

private:
    friend class Cell;
    std::vector<std::shared_ptr<Cell>> sources_;
    std::uint64_t epoch_;
};

class Cell : public std::enable_shared_from_this<Cell> {
public:
    Cell() = default;
    virtual ~Cell() = default;
    Cell(const Cell&) = delete;
    Cell& operator=(const Cell&) = delete;

    // Subscribes the observer of the current frame, if any.
    void track();
    // Tells every subscribed observer that this cell changed.
    void notify();

private:
    friend class Observer;
    std::vector<Observer*> observers_;
    // The last subscription, to make repeated reads in one run cheap.
    Observer* last_ = nullptr;
    std::uint64_t last_epoch_ = 0;
};

}  // namespace orvan::reactive::detail
