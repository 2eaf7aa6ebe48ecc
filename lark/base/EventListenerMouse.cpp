/*
 * Picks one of four public callbacks by the event's type and passes the whole mouse event on. The
 * owner assigns the callbacks after create; the wrapper looks them up on each event, so later
 * changes apply at once.
 */
#include "lark/base/EventListenerMouse.h"

#include "lark/base/EventMouse.h"

namespace lark {

const std::string EventListenerMouse::LISTENER_ID = "__lk_mouse";

EventListenerMouse::EventListenerMouse() = default;

EventListenerMouse::~EventListenerMouse() = default;

EventListenerMouse* EventListenerMouse::create() {
    return createAutoreleased<EventListenerMouse>();
}

bool EventListenerMouse::init() {
    auto listener = [this](Event* event) {
        auto* mouseEvent = static_cast<EventMouse*>(event);
        // Points at the chosen member, which avoids copying a std::function for each event.
        const MouseCallback* callback = nullptr;
        switch (mouseEvent->_mouseEventType) {
            case EventMouse::MouseEventType::DOWN:
                callback = &onMouseDown;
                break;
            case EventMouse::MouseEventType::UP:
                callback = &onMouseUp;
                break;
            case EventMouse::MouseEventType::MOVE:
                callback = &onMouseMove;
                break;
            case EventMouse::MouseEventType::SCROLL:
                callback = &onMouseScroll;
                break;
            default:
                break;
        }
        // Two separate cases end here: the pointer stays null for a type such as NONE, and the
        // member it points at may be empty.
        if (callback != nullptr && *callback) {
            (*callback)(mouseEvent);
        }
    };
    return EventListener::init(Type::MOUSE, LISTENER_ID, listener);
}

bool EventListenerMouse::checkAvailable() {
    // Accepted even with no callbacks set; they can be assigned after registration.
    return true;
}

EventListenerMouse* EventListenerMouse::clone() {
    EventListenerMouse* copy = create();
    if (copy == nullptr) {
        return nullptr;
    }
    copy->onMouseDown = onMouseDown;
    copy->onMouseUp = onMouseUp;
    copy->onMouseMove = onMouseMove;
    copy->onMouseScroll = onMouseScroll;
    return copy;
}

}  // namespace lark
