#include "platform/reactive/internal/resource_state.hpp"

#include "platform/reactive/internal/frame.hpp"
#include "platform/reactive/internal/runtime_core.hpp"

namespace orvan::reactive::detail {

void ResourceBase::schedule() {
    if (!stopped_) runtime_->schedule_resource(*this);
}

void ResourceBase::run() {
    abandon();
    clear_sources();
    // Reads until the first suspension subscribe this resource; spawn() in
    // the loader belongs to the owner.
    FrameScope scope(Frame{runtime_, owner_, this, nullptr, false});
    begin();
}

void ResourceBase::stop() {
    stopped_ = true;
    abandon();
    clear_sources();
    owner_ = nullptr;
}

}  // namespace orvan::reactive::detail
