/*
 * Splits key events between two optional callbacks. The wrapper installed by init reads the public
 * members on each event, so the owner fills them in after create and may replace them later.
 */
#include "lark/base/EventListenerKeyboard.h"

namespace lark {

const std::string EventListenerKeyboard::LISTENER_ID = "__lk_keyboard";

EventListenerKeyboard::EventListenerKeyboard() = default;

EventListenerKeyboard::~EventListenerKeyboard() = default;

EventListenerKeyboard* EventListenerKeyboard::create() {
    return createAutoreleased<EventListenerKeyboard>();
}

bool EventListenerKeyboard::init() {
    auto listener = [this](Event* event) {
        auto* keyboardEvent = static_cast<EventKeyboard*>(event);
        if (keyboardEvent->_isPressed) {
            // Nested so that a press without onKeyPressed is dropped instead of falling through to
            // onKeyReleased.
            if (onKeyPressed) {
                onKeyPressed(keyboardEvent->_keyCode, event);
            }
        } else if (onKeyReleased) {
            onKeyReleased(keyboardEvent->_keyCode, event);
        }
    };
    return EventListener::init(Type::KEYBOARD, LISTENER_ID, listener);
}

bool EventListenerKeyboard::checkAvailable() {
    // One callback is enough, because the wrapper skips whichever is missing.
    return onKeyPressed != nullptr || onKeyReleased != nullptr;
}

EventListenerKeyboard* EventListenerKeyboard::clone() {
    EventListenerKeyboard* copy = create();
    if (copy == nullptr) {
        return nullptr;
    }
    // The wrapper is not copied: create gave the copy one bound to itself.
    copy->onKeyPressed = onKeyPressed;
    copy->onKeyReleased = onKeyReleased;
    return copy;
}

}  // namespace lark
