/*
 * Reduces both actions to a 3D displacement scaled by progress. The 2D overloads widen their
 * argument to a Vec3 and pass it on, and MoveTo turns its destination into a displacement at
 * start, then relies on MoveBy's update. StackedPosition combines that offset with the node's
 * present position, so the start must be recorded before the first update.
 */
#include "lark/actions/MoveActions.h"

#include "lark/scene/Node.h"

namespace lark {

namespace {

using MoveBy2D = bool (MoveBy::*)(float, const Vec2&);
using MoveBy3D = bool (MoveBy::*)(float, const Vec3&);
using MoveTo2D = bool (MoveTo::*)(float, const Vec2&);
using MoveTo3D = bool (MoveTo::*)(float, const Vec3&);

}  // namespace

MoveBy* MoveBy::create(float duration, const Vec2& deltaPosition) {
    // The cast picks one overload; a bare &MoveBy::initWithDuration would be ambiguous as a
    // template argument.
    return createAutoreleased<MoveBy>(static_cast<MoveBy2D>(&MoveBy::initWithDuration), duration,
                                      deltaPosition);
}

MoveBy* MoveBy::create(float duration, const Vec3& deltaPosition) {
    return createAutoreleased<MoveBy>(static_cast<MoveBy3D>(&MoveBy::initWithDuration), duration,
                                      deltaPosition);
}

bool MoveBy::initWithDuration(float duration, const Vec2& deltaPosition) {
    // A z displacement of 0 adds no depth change of its own.
    return initWithDuration(duration, Vec3(deltaPosition.x, deltaPosition.y, 0.0f));
}

bool MoveBy::initWithDuration(float duration, const Vec3& deltaPosition) {
    ActionInterval::initWithDuration(duration);
    _positionDelta = deltaPosition;
    return true;
}

MoveBy* MoveBy::clone() const {
    return create(_duration, _positionDelta);
}

MoveBy* MoveBy::reverse() const {
    return create(_duration, -_positionDelta);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target != nullptr) {
        _position.reset(target->getPosition3D());
    }
}

void MoveBy::update(float t) {
    if (_target == nullptr) {
        return;
    }
    // The offset is the whole distance since the start, not a step: a delta of 100 gives 25 at t =
    // 0.25 and 50 at t = 0.5.
    _target->setPosition3D(_position.place(_target->getPosition3D(), _positionDelta * t));
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    return createAutoreleased<MoveTo>(static_cast<MoveTo2D>(&MoveTo::initWithDuration), duration, position);
}

MoveTo* MoveTo::create(float duration, const Vec3& position) {
    return createAutoreleased<MoveTo>(static_cast<MoveTo3D>(&MoveTo::initWithDuration), duration, position);
}

bool MoveTo::initWithDuration(float duration, const Vec2& position) {
    // Here the 0 is a destination: a node starting at z = 5 gets a z displacement of -5.
    return initWithDuration(duration, Vec3(position.x, position.y, 0.0f));
}

bool MoveTo::initWithDuration(float duration, const Vec3& position) {
    ActionInterval::initWithDuration(duration);
    _endPosition = position;
    return true;
}

MoveTo* MoveTo::clone() const {
    // Copies the destination, not the displacement, so the copy measures its own distance when it
    // starts.
    return create(_duration, _endPosition);
}

MoveTo* MoveTo::reverse() const {
    return nullptr;
}

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    if (target != nullptr) {
        // For an end x of 100 and a node at 30, the displacement is 70.
        _positionDelta = _endPosition - target->getPosition3D();
    }
}

}  // namespace lark
