// Touch phases of single fingers at points given in GL coordinates (origin
// bottom left), each sent as one touch event through the dispatcher the
// fixture names. Fixtures that drive touches derive from it. The fingers
// live as long as the fixture, as the GL view keeps them alive between the
// phases of a touch.
#pragma once

#include "lark/base/EventTouch.h"
#include "lark/base/Touch.h"
#include "lark/scene/EventDispatcher.h"

namespace lark {
namespace test {

class FingerTouches {
public:
    explicit FingerTouches(float windowHeight) : _windowHeight(windowHeight) {}
    virtual ~FingerTouches() = default;

    void send(EventTouch::EventCode code, float x, float y, int id = 0) {
        Touch& touch = _fingers[id];
        touch.setTouchInfo(id, x, _windowHeight - y);
        EventTouch event;
        event.setTouches({&touch});
        event.setEventCode(code);
        touchDispatcher()->dispatchEvent(&event);
    }
    void began(float x, float y, int id = 0) { send(EventTouch::EventCode::BEGAN, x, y, id); }
    void moved(float x, float y, int id = 0) { send(EventTouch::EventCode::MOVED, x, y, id); }
    void ended(float x, float y, int id = 0) { send(EventTouch::EventCode::ENDED, x, y, id); }
    void cancelled(float x, float y, int id = 0) { send(EventTouch::EventCode::CANCELLED, x, y, id); }

    Touch& finger(int id) { return _fingers[id]; }

protected:
    virtual EventDispatcher* touchDispatcher() const = 0;

private:
    float _windowHeight;
    Touch _fingers[EventTouch::MAX_TOUCHES];
};

}  // namespace test
}  // namespace lark
