// A named event with an opaque payload. The name is also the listener id
// its listeners are filed under; every engine-wide notification
// ("director_after_draw", "game_on_hide", ...) is one of these.
#pragma once

#include <string>

#include "lark/base/Event.h"

namespace lark {

class EventCustom : public Event {
public:
    explicit EventCustom(const std::string& eventName);
    ~EventCustom() override;

    // The meaning of the payload is agreed between the producer and the
    // listeners of the name; it is never owned.
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }

    const std::string& getEventName() const { return _eventName; }

protected:
    void* _userData;
    std::string _eventName;
};

}  // namespace lark
