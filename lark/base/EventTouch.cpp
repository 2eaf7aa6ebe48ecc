#include "lark/base/EventTouch.h"

namespace lark {

EventTouch::EventTouch() : Event(Type::TOUCH), _eventCode(EventCode::BEGAN) {
    _touches.reserve(MAX_TOUCHES);
}

EventTouch::~EventTouch() = default;

}  // namespace lark
