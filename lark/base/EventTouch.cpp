/*
 * Holds one reference per listed touch, taken in setTouches and given back on replacement or
 * destruction.
 */
#include "lark/base/EventTouch.h"

#include "lark/base/Touch.h"

namespace lark {

EventTouch::EventTouch() : Event(Type::TOUCH), _eventCode(EventCode::BEGAN) {
    _touches.reserve(MAX_TOUCHES);
}

EventTouch::~EventTouch() {
    for (Touch* touch : _touches) {
        touch->release();
    }
}

void EventTouch::setTouches(const std::vector<Touch*>& touches) {
    std::vector<Touch*> kept;
    kept.reserve(touches.size());
    for (Touch* touch : touches) {
        // Nulls are dropped here, so both release loops can skip the check.
        if (touch != nullptr) {
            touch->retain();
            kept.push_back(touch);
        }
    }
    // After the swap, kept holds the old touches.
    _touches.swap(kept);
    for (Touch* touch : kept) {
        touch->release();
    }
}

}  // namespace lark
