/*
 * Keeps the current, previous and start points of a touch in view coordinates and converts them
 * only when a GL position is read.
 */
#include "lark/base/Touch.h"

#include "lark/base/ViewToGLConverter.h"

namespace lark {

Touch::Touch() : _id(0), _startPointCaptured(false), _curForce(0.0f), _maxForce(0.0f) {}

Touch::~Touch() = default;

void Touch::setTouchInfo(int32_t id, float x, float y) {
    setTouchInfo(id, x, y, 0.0f, 0.0f);
}

void Touch::setTouchInfo(int32_t id, float x, float y, float force, float maxForce) {
    _id = id;
    // Saved before _point is overwritten: a move from (10, 10) to (14, 10) leaves (10, 10) here.
    _prevPoint = _point;
    _point.x = x;
    _point.y = y;
    _curForce = force;
    _maxForce = maxForce;
    if (!_startPointCaptured) {
        _startPoint = _point;
        _startPointCaptured = true;
        // The first contact has no earlier position, so getDelta subtracts two equal points.
        _prevPoint = _point;
    }
}

Vec2 Touch::getLocation() const {
    return ViewToGLConverter::convertToGL(_point);
}

Vec2 Touch::getPreviousLocation() const {
    return ViewToGLConverter::convertToGL(_prevPoint);
}

Vec2 Touch::getStartLocation() const {
    return ViewToGLConverter::convertToGL(_startPoint);
}

Vec2 Touch::getDelta() const {
    return getLocation() - getPreviousLocation();
}

}  // namespace lark
