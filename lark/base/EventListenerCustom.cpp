/*
 * Adapts a callback taking a named event to the base's generic event callback. The event name
 * serves directly as the listener id, so clone can rebuild an equivalent listener from that id and
 * the stored callback.
 */
#include "lark/base/EventListenerCustom.h"

#include "lark/base/EventCustom.h"

namespace lark {

EventListenerCustom::EventListenerCustom() = default;

EventListenerCustom::~EventListenerCustom() = default;

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 const CustomCallback& callback) {
    return createAutoreleased<EventListenerCustom>(&EventListenerCustom::init, eventName, callback);
}

bool EventListenerCustom::init(const ListenerID& listenerID, const CustomCallback& callback) {
    _onCustomEvent = callback;
    auto listener = [this](Event* event) {
        if (_onCustomEvent) {
            _onCustomEvent(static_cast<EventCustom*>(event));
        }
    };
    return EventListener::init(Type::CUSTOM, listenerID, listener);
}

bool EventListenerCustom::checkAvailable() {
    // The base test alone would pass with an empty custom callback, because init installs the
    // wrapper either way.
    return EventListener::checkAvailable() && _onCustomEvent != nullptr;
}

EventListenerCustom* EventListenerCustom::clone() {
    return create(_listenerID, _onCustomEvent);
}

}  // namespace lark
