// A touch event: one phase (began, moved, ended, cancelled) of up to 15
// fingers. The event holds its touches (a script may make an event of
// touches it then lets go, and read them back frames later).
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
    // Copies would give back touches they never took.
    EventTouch(const EventTouch&) = delete;
    EventTouch& operator=(const EventTouch&) = delete;

    EventCode getEventCode() const { return _eventCode; }
    void setEventCode(EventCode eventCode) { _eventCode = eventCode; }

    const std::vector<Touch*>& getTouches() const { return _touches; }
    // Retains the new touches before it releases the old ones, so a list
    // that shares touches with the old one keeps them alive.
    void setTouches(const std::vector<Touch*>& touches);

private:
    // Always set by the producer before dispatching.
    EventCode _eventCode;
    std::vector<Touch*> _touches;
};

}  // namespace lark
