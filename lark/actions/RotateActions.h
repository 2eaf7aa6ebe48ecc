// Rotation over time: RotateTo turns the node to an angle the shorter way,
// RotateBy turns it by an amount. Both act on the two rotation skews, or on
// all three axes when built with a Vec3.
#pragma once

#include "lark/actions/ActionInterval.h"
#include "lark/base/math/Vec3.h"

namespace lark {

class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float angle);
    static RotateTo* create(float duration, float angleX, float angleY);
    static RotateTo* create(float duration, const Vec3& angle3D);

    RotateTo() = default;

    bool initWithDuration(float duration, float angleX, float angleY);
    bool initWithDuration(float duration, const Vec3& angle3D);

    RotateTo* clone() const override;
    // A destination has no opposite: null.
    RotateTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    bool _is3D = false;
    Vec3 _dstAngle;
    Vec3 _startAngle;
    Vec3 _diffAngle;
};

class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float deltaAngle);
    static RotateBy* create(float duration, float deltaAngleX, float deltaAngleY);
    static RotateBy* create(float duration, const Vec3& deltaAngle3D);

    RotateBy() = default;

    bool initWithDuration(float duration, float deltaAngleX, float deltaAngleY);
    bool initWithDuration(float duration, const Vec3& deltaAngle3D);

    RotateBy* clone() const override;
    RotateBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    bool _is3D = false;
    Vec3 _deltaAngle;
    Vec3 _startAngle;
};

}  // namespace lark
