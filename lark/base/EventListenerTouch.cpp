/*
 * Sets up the two touch listener records, which differ from the other kinds in passing no generic
 * callback to the base. The dispatcher reads the public callbacks itself, so the owner must assign
 * them between create and registration. Cloning creates a fresh record and copies the callbacks
 * across.
 */
#include "lark/base/EventListenerTouch.h"

namespace lark {

const std::string EventListenerTouchOneByOne::LISTENER_ID = "__lk_touch_one_by_one";
const std::string EventListenerTouchAllAtOnce::LISTENER_ID = "__lk_touch_all_at_once";

EventListenerTouchOneByOne::EventListenerTouchOneByOne() : _needSwallow(false) {}

EventListenerTouchOneByOne::~EventListenerTouchOneByOne() = default;

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    return createAutoreleased<EventListenerTouchOneByOne>();
}

bool EventListenerTouchOneByOne::init() {
    // With a null event callback the base availability test would answer false, so checkAvailable
    // must not defer to it.
    return EventListener::init(Type::TOUCH_ONE_BY_ONE, LISTENER_ID, nullptr);
}

bool EventListenerTouchOneByOne::checkAvailable() {
    // A listener with only moved, ended or cancelled callbacks is refused.
    return onTouchBegan != nullptr;
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone() {
    EventListenerTouchOneByOne* copy = create();
    if (copy == nullptr) {
        return nullptr;
    }
    copy->onTouchBegan = onTouchBegan;
    copy->onTouchMoved = onTouchMoved;
    copy->onTouchEnded = onTouchEnded;
    copy->onTouchCancelled = onTouchCancelled;
    // Copies bare pointers without retaining them, so a copy made mid-touch lists the same fingers
    // and must not outlast their lifetime.
    copy->_claimedTouches = _claimedTouches;
    copy->_needSwallow = _needSwallow;
    return copy;
}

EventListenerTouchAllAtOnce::EventListenerTouchAllAtOnce() = default;

EventListenerTouchAllAtOnce::~EventListenerTouchAllAtOnce() = default;

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    return createAutoreleased<EventListenerTouchAllAtOnce>();
}

bool EventListenerTouchAllAtOnce::init() {
    return EventListener::init(Type::TOUCH_ALL_AT_ONCE, LISTENER_ID, nullptr);
}

bool EventListenerTouchAllAtOnce::checkAvailable() {
    // Deliberately leaves out the base test, which fails here because init passes a null event
    // callback.
    return onTouchesBegan != nullptr || onTouchesMoved != nullptr || onTouchesEnded != nullptr ||
           onTouchesCancelled != nullptr;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone() {
    EventListenerTouchAllAtOnce* copy = create();
    if (copy == nullptr) {
        return nullptr;
    }
    copy->onTouchesBegan = onTouchesBegan;
    copy->onTouchesMoved = onTouchesMoved;
    copy->onTouchesEnded = onTouchesEnded;
    copy->onTouchesCancelled = onTouchesCancelled;
    return copy;
}

}  // namespace lark
