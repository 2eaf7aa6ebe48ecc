/*
 * Adapts a typed acceleration callback to the generic event callback that the base class stores.
 * Cloning goes through create again, so the copy's wrapper captures the copy and never points back
 * at this listener.
 */
#include "lark/base/EventListenerAcceleration.h"

#include "lark/base/EventAcceleration.h"

namespace lark {

const std::string EventListenerAcceleration::LISTENER_ID = "__lk_acceleration";

EventListenerAcceleration::EventListenerAcceleration() = default;

EventListenerAcceleration::~EventListenerAcceleration() = default;

EventListenerAcceleration* EventListenerAcceleration::create(const AccelerationCallback& callback) {
    return createAutoreleased<EventListenerAcceleration>(&EventListenerAcceleration::init, callback);
}

bool EventListenerAcceleration::init(const AccelerationCallback& callback) {
    // Reads onAcceleration at call time, so assigning the public member later takes effect without
    // another init.
    auto listener = [this](Event* event) {
        // The listener is accepted without a callback, so test it here.
        if (!onAcceleration) {
            return;
        }
        // The cast is unchecked: events dispatched to this id must be acceleration events.
        auto* accelerationEvent = static_cast<EventAcceleration*>(event);
        onAcceleration(&accelerationEvent->_acc, event);
    };
    if (!EventListener::init(Type::ACCELERATION, LISTENER_ID, listener)) {
        return false;
    }
    onAcceleration = callback;
    return true;
}

bool EventListenerAcceleration::checkAvailable() {
    return true;
}

EventListenerAcceleration* EventListenerAcceleration::clone() {
    return create(onAcceleration);
}

}  // namespace lark
