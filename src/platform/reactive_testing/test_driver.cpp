/*
 * Wires a queue executor, a headless document and a runtime into a driver for tests. Construction
 * mounts the root, then either settles or only drains. Each simulated user action first updates
 * the document where a browser would, then hands a HostEvent to the runtime and drains the main
 * queue, so the test sees the result as soon as the call returns. Lookups test the document's
 * descendants in order with a Query.
 */
#include "platform/reactive_testing/test_driver.hpp"

namespace orvan::reactive {

// document_ is declared before runtime_, so it already exists when the runtime is constructed with
// it.
TestDriver::TestDriver(std::function<Node()> root, bool settle_after_mount)
    : runtime_(std::make_unique<Runtime>(document_, std::move(root))) {
    runtime_->mount();
    if (settle_after_mount) {
        settle();
    } else {
        drain();
    }
}

// The runtime goes first, so whatever its teardown posts is run below while executor_ and
// document_ still exist.
TestDriver::~TestDriver() {
    runtime_.reset();
    // Work still running posts back to this executor: wait for it.
    executor_.run_until_idle();
}

bool TestDriver::settle(std::chrono::milliseconds limit) { return executor_.run_until_idle(limit); }

void TestDriver::drain() {
    // Repeats until a pass runs nothing, so tasks queued by tasks also run. Background work that
    // has not yet reported back is not waited for.
    while (executor_.run_ready() > 0) {
    }
}

std::optional<NodeId> TestDriver::find(const Query& query) const {
    // Descendant order decides which match comes first.
    for (NodeId id : document_.descendants()) {
        if (query.matches(document_, id)) return id;
    }
    return std::nullopt;
}

std::vector<NodeId> TestDriver::find_all(const Query& query) const {
    std::vector<NodeId> out;
    for (NodeId id : document_.descendants()) {
        if (query.matches(document_, id)) out.push_back(id);
    }
    return out;
}

// Draining after the dispatch makes every update that the handlers queue visible before this
// returns.
void TestDriver::dispatch(const HostEvent& event) {
    runtime_->dispatch(event);
    drain();
}

void TestDriver::click(NodeId element, int button, bool modified) {
    HostEvent event;
    event.target = element;
    event.type = "click";
    event.button = button;
    event.modified = modified;
    dispatch(event);
}

// When nothing matches, no event is dispatched and the queue is not run.
bool TestDriver::click(const Query& query, int button, bool modified) {
    auto found = find(query);
    if (!found) return false;
    click(*found, button, modified);
    return true;
}

// The property is set before dispatching, so a handler that reads the element's value sees the new
// text as well as the event's value.
void TestDriver::type(NodeId element, std::string_view text) {
    document_.set_property(element, "value", std::string(text));
    HostEvent event;
    event.target = element;
    event.type = "input";
    event.value = std::string(text);
    dispatch(event);
}

bool TestDriver::type(const Query& query, std::string_view text) {
    auto found = find(query);
    if (!found) return false;
    type(*found, text);
    return true;
}

// The state is stored as the string "true" or "false", both as the property and as the event
// value.
void TestDriver::set_checked(NodeId element, bool on) {
    const char* value = on ? "true" : "false";
    document_.set_property(element, "checked", value);
    HostEvent event;
    event.target = element;
    event.type = "input";
    event.value = value;
    dispatch(event);
}

std::optional<std::string> TestDriver::attribute(NodeId element, std::string_view name) const {
    return document_.attribute(element, name);
}

std::optional<std::string> TestDriver::property(NodeId element, std::string_view name) const {
    return document_.property(element, name);
}

}  // namespace orvan::reactive
