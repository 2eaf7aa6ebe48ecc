/*
 * Tracks the cursor in view coordinates and converts to GL coordinates only when a location is
 * asked for.
 */
#include "lark/base/EventMouse.h"

#include "lark/base/ViewToGLConverter.h"

namespace lark {

EventMouse::EventMouse(MouseEventType mouseEventType)
    : Event(Type::MOUSE),
      _mouseEventType(mouseEventType),
      _mouseButton(-1),
      _x(0.0f),
      _y(0.0f),
      _scrollX(0.0f),
      _scrollY(0.0f),
      _startPointCaptured(false) {}

EventMouse::~EventMouse() = default;

void EventMouse::setCursorPosition(float x, float y) {
    _x = x;
    _y = y;
    // Must run before _point is overwritten. After (10, 20) then (15, 20), previous is (10, 20)
    // and start stays (10, 20).
    _prevPoint = _point;
    _point.x = x;
    _point.y = y;
    if (!_startPointCaptured) {
        _startPoint = _point;
        _startPointCaptured = true;
    }
}

Vec2 EventMouse::getLocation() const {
    return ViewToGLConverter::convertToGL(_point);
}

Vec2 EventMouse::getPreviousLocation() const {
    return ViewToGLConverter::convertToGL(_prevPoint);
}

Vec2 EventMouse::getStartLocation() const {
    return ViewToGLConverter::convertToGL(_startPoint);
}

Vec2 EventMouse::getDelta() const {
    // Subtracts converted points, so the delta follows GL axes, not view axes.
    return getLocation() - getPreviousLocation();
}

}  // namespace lark
