/*
 * Turns a focus event into a call with the two widgets. Creation takes no callback, so the owner
 * assigns onFocusChanged afterwards, before the dispatcher asks whether the listener is available.
 */
#include "lark/base/EventListenerFocus.h"

#include "lark/base/EventFocus.h"

namespace lark {

const std::string EventListenerFocus::LISTENER_ID = "__lk_focus_event";

EventListenerFocus::EventListenerFocus() = default;

EventListenerFocus::~EventListenerFocus() = default;

EventListenerFocus* EventListenerFocus::create() {
    return createAutoreleased<EventListenerFocus>();
}

bool EventListenerFocus::init() {
    auto listener = [this](Event* event) {
        // Its owner may clear the callback after the listener was accepted.
        if (!onFocusChanged) {
            return;
        }
        auto* focusEvent = static_cast<EventFocus*>(event);
        onFocusChanged(focusEvent->_widgetLoseFocus, focusEvent->_widgetGetFocus);
    };
    return EventListener::init(Type::FOCUS, LISTENER_ID, listener);
}

bool EventListenerFocus::checkAvailable() {
    // Tests the public callback, since init has already set the base's event callback.
    return onFocusChanged != nullptr;
}

EventListenerFocus* EventListenerFocus::clone() {
    EventListenerFocus* copy = create();
    if (copy == nullptr) {
        return nullptr;
    }
    // The new listener starts without a callback; its own wrapper will read this copied one.
    copy->onFocusChanged = onFocusChanged;
    return copy;
}

}  // namespace lark
