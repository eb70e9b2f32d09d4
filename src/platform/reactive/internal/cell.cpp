#include "platform/reactive/internal/cell.hpp"

#include <algorithm>
#include <atomic>

#include "platform/reactive/internal/frame.hpp"

namespace orvan::reactive::detail {

namespace {
// Epochs are unique across observers, so a new observer at a freed one's
// address never matches a cell's cached subscription.
std::uint64_t next_epoch() {
    static std::atomic<std::uint64_t> epoch{0};
    return epoch.fetch_add(1, std::memory_order_relaxed) + 1;
}
}  // namespace

Observer::Observer() : epoch_(next_epoch()) {}

Observer::~Observer() { clear_sources(); }

void Observer::clear_sources() {
    for (auto& cell : sources_) {
        std::erase(cell->observers_, this);
        if (cell->last_ == this) cell->last_ = nullptr;
    }
    sources_.clear();
    epoch_ = next_epoch();
}

void Cell::track() {
    Observer* observer = current_frame().observer;
    if (observer == nullptr) return;
    if (last_ == observer && last_epoch_ == observer->epoch_) return;
    last_ = observer;
    last_epoch_ = observer->epoch_;
    if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end()) return;
    observers_.push_back(observer);
    observer->sources_.push_back(shared_from_this());
}

void Cell::notify() {
    // Observers only take note here (they run later), so the list stays put.
    for (std::size_t i = 0; i < observers_.size(); ++i) observers_[i]->on_source_changed();
}

}  // namespace orvan::reactive::detail
