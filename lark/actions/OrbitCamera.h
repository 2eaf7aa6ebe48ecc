// A camera action that moves the eye over a sphere around the centre: the
// radius and the zenith (angle z) and azimuth (angle x) angles, in degrees,
// change linearly over the duration. The radius is in units of FLT_EPSILON.
// A radius or angle that is not a number is taken at start from the
// current eye.
#pragma once

#include "lark/actions/ActionCamera.h"

namespace lark {

class OrbitCamera : public ActionCamera {
public:
    static OrbitCamera* create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                               float angleX, float deltaAngleX);

    OrbitCamera() = default;
    bool initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                          float angleX, float deltaAngleX);

    // The current eye around the centre: radius in FLT_EPSILON units,
    // zenith and azimuth in radians.
    void sphericalRadius(float* newRadius, float* zenith, float* azimuth);

    OrbitCamera* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    float _radius = 0.0f;
    float _deltaRadius = 0.0f;
    float _angleZ = 0.0f;
    float _deltaAngleZ = 0.0f;
    float _angleX = 0.0f;
    float _deltaAngleX = 0.0f;
    float _radZ = 0.0f;
    float _radDeltaZ = 0.0f;
    float _radX = 0.0f;
    float _radDeltaX = 0.0f;
};

}  // namespace lark
