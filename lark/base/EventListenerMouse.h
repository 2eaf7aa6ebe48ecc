// Mouse listener: one callback per mouse event type (down, up, move,
// scroll); events of any other type call nothing.
#pragma once

#include <functional>
#include <string>

#include "lark/base/EventListener.h"

namespace lark {

class EventMouse;

class EventListenerMouse : public EventListener {
public:
    static const std::string LISTENER_ID;  // "__lk_mouse"

    using MouseCallback = std::function<void(EventMouse*)>;

    static EventListenerMouse* create();

    EventListenerMouse();
    ~EventListenerMouse() override;
    bool init();

    bool checkAvailable() override;
    EventListenerMouse* clone() override;

    MouseCallback onMouseDown;
    MouseCallback onMouseUp;
    MouseCallback onMouseMove;
    MouseCallback onMouseScroll;
};

}  // namespace lark
