/*
 * Forwards each Runtime call to a RuntimeCore it owns, keeping the core's type out of the public
 * header.
 */
#include "platform/reactive/runtime.hpp"

#include "platform/reactive/internal/runtime_core.hpp"

namespace orvan::reactive {

Runtime::Runtime(Host& host, std::function<Node()> root)
    : core_(std::make_unique<detail::RuntimeCore>(host, std::move(root))) {}

// Defaulted here, where RuntimeCore is complete, so the unique_ptr can delete it.
Runtime::~Runtime() = default;

void Runtime::mount() { core_->mount(); }

void Runtime::dispatch(const HostEvent& event) { core_->dispatch(event); }

PatchList Runtime::current_document() const { return core_->current_document(); }

}  // namespace orvan::reactive
