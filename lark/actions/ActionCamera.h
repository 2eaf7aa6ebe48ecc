// An interval action that gives its target a private view: an eye, the
// centre it looks at and an up direction, installed as the target's
// additional transform (turning about the target's anchor point). Setting a
// vector rebuilds the transform at once; before the action has a target the
// setters only store the vectors. The plain camera changes nothing over
// time; OrbitCamera moves the eye.
#pragma once

#include "lark/actions/ActionInterval.h"
#include "lark/base/math/Vec3.h"

namespace lark {

class ActionCamera : public ActionInterval {
public:
    ActionCamera();

    void startWithTarget(Node* target) override;
    // A new camera with the initial vectors: nothing is copied.
    ActionCamera* clone() const override;
    ActionInterval* reverse() const override;
    void update(float t) override;

    void setEye(const Vec3& eye);
    void setEye(float x, float y, float z);
    const Vec3& getEye() const { return _eye; }
    void setCenter(const Vec3& center);
    const Vec3& getCenter() const { return _center; }
    void setUp(const Vec3& up);
    const Vec3& getUp() const { return _up; }

protected:
    void updateTransform();

    Vec3 _center;
    Vec3 _eye;
    Vec3 _up;
};

}  // namespace lark
