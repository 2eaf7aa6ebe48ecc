// A touch event: one phase (began, moved, ended, cancelled) of up to 15
// fingers. The touches are the GL view's; the event only points at them.
#pragma once

#include <cstdint>
#include <vector>

#include "lark/base/Event.h"

namespace lark {

class Touch;

class EventTouch : public Event {
public:
    // The GL view has this many touch slots, so no event carries more.
    static constexpr int MAX_TOUCHES = 15;

    enum class EventCode : int32_t {
        BEGAN = 0,
        MOVED = 1,
        ENDED = 2,
        CANCELLED = 3,
    };

    EventTouch();
    ~EventTouch() override;

    EventCode getEventCode() const { return _eventCode; }
    void setEventCode(EventCode eventCode) { _eventCode = eventCode; }

    const std::vector<Touch*>& getTouches() const { return _touches; }
    void setTouches(const std::vector<Touch*>& touches) { _touches = touches; }

private:
    // Always set by the producer before dispatching.
    EventCode _eventCode;
    std::vector<Touch*> _touches;
};

}  // namespace lark
