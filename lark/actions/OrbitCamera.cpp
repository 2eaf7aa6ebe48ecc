/*
 * Turns a radius and two angles that change linearly into an eye position, then has the base class
 * rebuild the transform. Angles are kept in degrees as given and in radians for update. At start,
 * parameters that are NaN are filled from the present eye and centre by sphericalRadius, and only
 * then are the start angles converted.
 */
#include "lark/actions/OrbitCamera.h"

#include <cmath>

#include "lark/base/math/MathBase.h"

namespace lark {

namespace {

constexpr float kPi = 3.1415927f;

}  // namespace

OrbitCamera* OrbitCamera::create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                 float angleX, float deltaAngleX) {
    bool (OrbitCamera::*init)(float, float, float, float, float, float, float) =
        &OrbitCamera::initWithDuration;
    return createAutoreleased<OrbitCamera>(init, t, radius, deltaRadius, angleZ, deltaAngleZ, angleX,
                                           deltaAngleX);
}

bool OrbitCamera::initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                   float angleX, float deltaAngleX) {
    if (!ActionInterval::initWithDuration(t)) {
        return false;
    }
    _radius = radius;
    _deltaRadius = deltaRadius;
    _angleZ = angleZ;
    _deltaAngleZ = deltaAngleZ;
    _angleX = angleX;
    _deltaAngleX = deltaAngleX;
    // The changes can be converted now; the start angles may still be NaN and wait for
    // startWithTarget.
    _radDeltaZ = deltaAngleZ * kDegreesToRadians;
    _radDeltaX = deltaAngleX * kDegreesToRadians;
    return true;
}

OrbitCamera* OrbitCamera::clone() const {
    return create(_duration, _radius, _deltaRadius, _angleZ, _deltaAngleZ, _angleX, _deltaAngleX);
}

void OrbitCamera::sphericalRadius(float* newRadius, float* zenith, float* azimuth) {
    const Vec3 offset = _eye - _center;
    float r = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
    float s = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    // The eye is straight along the z axis from the centre. offset.y is 0 then, so the division
    // gives 0 and the azimuth is 0 instead of NaN.
    if (s == 0.0f) {
        s = kFloatEpsilon;
    }
    // With the eye on the centre, offset.z / r becomes 0 and the zenith a quarter turn.
    if (r == 0.0f) {
        r = kFloatEpsilon;
    }
    *zenith = std::acos(offset.z / r);
    *azimuth = offset.x < 0.0f ? kPi - std::asin(offset.y / s) : std::asin(offset.y / s);
    *newRadius = r / kFloatEpsilon;
}

void OrbitCamera::startWithTarget(Node* target) {
    ActionCamera::startWithTarget(target);
    float radius = 0.0f;
    float zenith = 0.0f;
    float azimuth = 0.0f;
    sphericalRadius(&radius, &zenith, &azimuth);
    // The measured value replaces the NaN, so a clone made after this point carries it as a fixed
    // radius.
    if (std::isnan(_radius)) {
        _radius = radius;
    }
    if (std::isnan(_angleZ)) {
        _angleZ = zenith * kRadiansToDegrees;
    }
    if (std::isnan(_angleX)) {
        _angleX = azimuth * kRadiansToDegrees;
    }
    _radZ = _angleZ * kDegreesToRadians;
    _radX = _angleX * kDegreesToRadians;
}

void OrbitCamera::update(float t) {
    // Undoes the division by kFloatEpsilon in sphericalRadius, giving the distance in scene units.
    const float r = (_radius + _deltaRadius * t) * kFloatEpsilon;
    const float za = _radZ + _radDeltaZ * t;
    const float xa = _radX + _radDeltaX * t;
    // A zenith of 0 puts the eye at +z from the centre; a zenith of 90 degrees with azimuth 0 puts
    // it at +x.
    _eye = Vec3(_center.x + std::sin(za) * std::cos(xa) * r, _center.y + std::sin(za) * std::sin(xa) * r,
                _center.z + std::cos(za) * r);
    updateTransform();
}

}  // namespace lark
