// Event: what a listener receives when the host reports a click or an input.
//
//   on_click([=](Event& e) { if (!e.plain_click()) return; ... })
//   on_input([=](const Event& e) { name.set(e.value()); })
//
// Events bubble from the target element to its ancestors, calling each
// listener of the event's type on the way, like the DOM.
#pragma once

#include <string>

#include "platform/reactive/patch.hpp"

namespace orvan::reactive {

class Event {
public:
    explicit Event(const HostEvent& from) : host_(from) {}

    // For input: the element's value as text; "true"/"false" for a check box.
    const std::string& value() const { return host_.value; }
    // For click: the main button with no modifier key held.
    bool plain_click() const { return host_.button == 0 && !host_.modified; }

    // Tells that this listener did not handle the event: a click on a link
    // whose listeners all declined follows the link outside the console.
    void decline() { declined_ = true; }
    // Keeps the event from reaching the ancestors' listeners.
    void stop_propagation() { stopped_ = true; }

    bool declined() const { return declined_; }
    bool propagation_stopped() const { return stopped_; }
    void reset_declined() { declined_ = false; }

private:
    const HostEvent& host_;
    bool declined_ = false;
    bool stopped_ = false;
};

}  // namespace orvan::reactive
