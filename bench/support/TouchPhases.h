// One finger-set's began, moved and ended events, dispatched as a cycle.
#pragma once

#include <vector>

#include "lark/base/EventTouch.h"
#include "lark/base/Touch.h"
#include "lark/scene/EventDispatcher.h"

namespace lark {
namespace bench {

// The constructor fills the three events once from the same Touch pointers, and each cycle sends
// those same objects again; nothing here retains or releases the touches.
struct TouchPhases {
    explicit TouchPhases(const std::vector<Touch*>& touches) {
        began.setEventCode(EventTouch::EventCode::BEGAN);
        began.setTouches(touches);
        moved.setEventCode(EventTouch::EventCode::MOVED);
        moved.setTouches(touches);
        ended.setEventCode(EventTouch::EventCode::ENDED);
        ended.setTouches(touches);
    }

    // Ended goes last, so that a repeated call begins the same touches only after the previous
    // cycle has ended them.
    void dispatchCycle(EventDispatcher* dispatcher) {
        dispatcher->dispatchEvent(&began);
        dispatcher->dispatchEvent(&moved);
        dispatcher->dispatchEvent(&ended);
    }

    EventTouch began;
    EventTouch moved;
    EventTouch ended;
};

}  // namespace bench
}  // namespace lark
