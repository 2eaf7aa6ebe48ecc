/*
 * Turns a node from the angles it has at the start by a fixed change, scaled by progress. Both
 * actions record the start in startWithTarget and apply start plus change times t in update,
 * through the same helper; they differ in the change, which RotateTo works out from its
 * destination and RotateBy is given. The _is3D flag, set by whichever initWithDuration ran, picks
 * between one 3D rotation and the two skews. As each update works from the recorded angles,
 * progress may also run backwards.
 */
#include "lark/actions/RotateActions.h"

#include <cmath>

#include "lark/scene/Node.h"

namespace lark {

namespace {

using RotateTo2D = bool (RotateTo::*)(float, float, float);
using RotateTo3D = bool (RotateTo::*)(float, const Vec3&);
using RotateBy2D = bool (RotateBy::*)(float, float, float);
using RotateBy3D = bool (RotateBy::*)(float, const Vec3&);

// Reads the angles a rotation starts from; z is only read in 3D and keeps
// what it had otherwise.
void readStartAngles(const Node* target, bool is3D, Vec3* start) {
    if (is3D) {
        *start = target->getRotation3D();
    } else {
        start->x = target->getRotationSkewX();
        start->y = target->getRotationSkewY();
    }
}

// Brings the start into (-360, 360) and the difference into [-180, 180],
// so that the node turns the shorter way.
void shortestTurn(float destination, float* start, float* difference) {
    *start = *start > 0.0f ? std::fmod(*start, 360.0f) : std::fmod(*start, -360.0f);
    *difference = destination - *start;
    if (*difference > 180.0f) {
        *difference -= 360.0f;
    }
    // From 350 to 10 the difference is -340, which becomes 20: the node ends at 370, the same
    // heading as 10.
    if (*difference < -180.0f) {
        *difference += 360.0f;
    }
}

// Equal x and y in both start and change stay equal at every t, so one setRotation serves for
// both; otherwise each skew is set by itself. From 30 with a change of 60, t = 0.5 gives 60.
void applyRotation(Node* target, bool is3D, const Vec3& start, const Vec3& change, float t) {
    if (is3D) {
        target->setRotation3D(start + change * t);
    } else if (start.x == start.y && change.x == change.y) {
        target->setRotation(start.x + change.x * t);
    } else {
        target->setRotationSkewX(start.x + change.x * t);
        target->setRotationSkewY(start.y + change.y * t);
    }
}

}  // namespace

RotateTo* RotateTo::create(float duration, float angle) {
    return create(duration, angle, angle);
}

RotateTo* RotateTo::create(float duration, float angleX, float angleY) {
    // initWithDuration is overloaded, so the cast names the one createAutoreleased is to call.
    return createAutoreleased<RotateTo>(static_cast<RotateTo2D>(&RotateTo::initWithDuration), duration,
                                        angleX, angleY);
}

RotateTo* RotateTo::create(float duration, const Vec3& angle3D) {
    return createAutoreleased<RotateTo>(static_cast<RotateTo3D>(&RotateTo::initWithDuration), duration,
                                        angle3D);
}

bool RotateTo::initWithDuration(float duration, float angleX, float angleY) {
    ActionInterval::initWithDuration(duration);
    _is3D = false;
    // z is left alone, as the 2D path never writes it to the node.
    _dstAngle.x = angleX;
    _dstAngle.y = angleY;
    return true;
}

bool RotateTo::initWithDuration(float duration, const Vec3& angle3D) {
    ActionInterval::initWithDuration(duration);
    _is3D = true;
    _dstAngle = angle3D;
    return true;
}

RotateTo* RotateTo::clone() const {
    // The flag chooses the overload, so a copy of a 2D action stays 2D.
    return _is3D ? create(_duration, _dstAngle) : create(_duration, _dstAngle.x, _dstAngle.y);
}

RotateTo* RotateTo::reverse() const {
    return nullptr;
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    // The start has to be read first, because shortestTurn rewrites it in place. In 2D the z turn
    // is computed too, but update does not use it.
    readStartAngles(target, _is3D, &_startAngle);
    shortestTurn(_dstAngle.x, &_startAngle.x, &_diffAngle.x);
    shortestTurn(_dstAngle.y, &_startAngle.y, &_diffAngle.y);
    shortestTurn(_dstAngle.z, &_startAngle.z, &_diffAngle.z);
}

void RotateTo::update(float t) {
    if (_target != nullptr) {
        applyRotation(_target, _is3D, _startAngle, _diffAngle, t);
    }
}

RotateBy* RotateBy::create(float duration, float deltaAngle) {
    return create(duration, deltaAngle, deltaAngle);
}

RotateBy* RotateBy::create(float duration, float deltaAngleX, float deltaAngleY) {
    return createAutoreleased<RotateBy>(static_cast<RotateBy2D>(&RotateBy::initWithDuration), duration,
                                        deltaAngleX, deltaAngleY);
}

RotateBy* RotateBy::create(float duration, const Vec3& deltaAngle3D) {
    return createAutoreleased<RotateBy>(static_cast<RotateBy3D>(&RotateBy::initWithDuration), duration,
                                        deltaAngle3D);
}

bool RotateBy::initWithDuration(float duration, float deltaAngleX, float deltaAngleY) {
    ActionInterval::initWithDuration(duration);
    _is3D = false;
    _deltaAngle.x = deltaAngleX;
    _deltaAngle.y = deltaAngleY;
    return true;
}

bool RotateBy::initWithDuration(float duration, const Vec3& deltaAngle3D) {
    ActionInterval::initWithDuration(duration);
    _is3D = true;
    _deltaAngle = deltaAngle3D;
    return true;
}

RotateBy* RotateBy::clone() const {
    return _is3D ? create(_duration, _deltaAngle) : create(_duration, _deltaAngle.x, _deltaAngle.y);
}

RotateBy* RotateBy::reverse() const {
    // The new action records its own start, so it turns back from wherever the node is then.
    return _is3D ? create(_duration, -_deltaAngle) : create(_duration, -_deltaAngle.x, -_deltaAngle.y);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target != nullptr) {
        // The amount is used as given, with no shortening: 720 turns the node twice around.
        readStartAngles(target, _is3D, &_startAngle);
    }
}

void RotateBy::update(float t) {
    if (_target != nullptr) {
        applyRotation(_target, _is3D, _startAngle, _deltaAngle, t);
    }
}

}  // namespace lark
