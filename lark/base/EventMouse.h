// A mouse event: button press or release, move or scroll, with the cursor
// tracked like a touch (start, current and previous point in view
// coordinates). Only scripts create these on this platform.
#pragma once

#include <cstdint>

#include "lark/base/Event.h"
#include "lark/base/math/Vec2.h"

namespace lark {

class EventMouse : public Event {
public:
    enum class MouseEventType : int32_t {
        NONE = 0,
        DOWN = 1,
        UP = 2,
        MOVE = 3,
        SCROLL = 4,
    };

    explicit EventMouse(MouseEventType mouseEventType);
    ~EventMouse() override;

    // Unlike a touch, the first position does not become the previous one.
    void setCursorPosition(float x, float y);
    float getCursorX() const { return _x; }
    float getCursorY() const { return _y; }

    void setScrollData(float scrollX, float scrollY) {
        _scrollX = scrollX;
        _scrollY = scrollY;
    }
    float getScrollX() const { return _scrollX; }
    float getScrollY() const { return _scrollY; }

    // -1 means no button.
    void setMouseButton(int32_t button) { _mouseButton = button; }
    int32_t getMouseButton() const { return _mouseButton; }

    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }
    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    Vec2 getDelta() const;

private:
    MouseEventType _mouseEventType;
    int32_t _mouseButton;
    float _x;
    float _y;
    float _scrollX;
    float _scrollY;
    bool _startPointCaptured;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;

    friend class EventListenerMouse;
};

}  // namespace lark
