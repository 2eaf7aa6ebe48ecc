/*
 * Turns an eye, a centre and an up vector into a look-at matrix on the target node. Each setter
 * stores its vector, then has updateTransform() rebuild the whole matrix from all three, so their
 * order does not matter.
 */
#include "lark/actions/ActionCamera.h"

#include "lark/actions/ReverseTime.h"
#include "lark/base/math/Mat4.h"
#include "lark/base/math/MathBase.h"
#include "lark/scene/Node.h"

namespace lark {

// The eye starts just off the centre along z, since a look-at has no viewing direction when the
// two coincide.
ActionCamera::ActionCamera()
    : _center(0.0f, 0.0f, 0.0f), _eye(0.0f, 0.0f, kFloatEpsilon), _up(0.0f, 1.0f, 0.0f) {}

void ActionCamera::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
}

ActionCamera* ActionCamera::clone() const {
    auto* camera = new ActionCamera();
    camera->initWithDuration(0.0f);
    camera->autorelease();
    return camera;
}

ActionInterval* ActionCamera::reverse() const {
    return ReverseTime::create(clone());
}

void ActionCamera::update(float /*t*/) {}

void ActionCamera::setEye(const Vec3& eye) {
    _eye = eye;
    updateTransform();
}

void ActionCamera::setEye(float x, float y, float z) {
    setEye(Vec3(x, y, z));
}

void ActionCamera::setCenter(const Vec3& center) {
    _center = center;
    updateTransform();
}

void ActionCamera::setUp(const Vec3& up) {
    _up = up;
    updateTransform();
}

void ActionCamera::updateTransform() {
    if (_target == nullptr) {
        return;
    }
    Mat4 lookAt;
    Mat4::createLookAt(_eye, _center, _up, &lookAt);
    const Vec2& anchor = _target->getAnchorPointInPoints();
    // An anchor of (50, 20) gives T(50, 20) * lookAt * T(-50, -20), making the anchor point the
    // view's origin; a zero anchor needs neither translation.
    const bool turnsAboutAnchor = !(anchor == Vec2::ZERO);
    Mat4 transform = Mat4::IDENTITY;
    if (turnsAboutAnchor) {
        Mat4 toAnchor;
        Mat4::createTranslation(anchor.x, anchor.y, 0.0f, &toAnchor);
        transform = transform * toAnchor;
    }
    transform = transform * lookAt;
    if (turnsAboutAnchor) {
        Mat4 fromAnchor;
        Mat4::createTranslation(-anchor.x, -anchor.y, 0.0f, &fromAnchor);
        transform = transform * fromAnchor;
    }
    _target->setAdditionalTransform(transform);
}

}  // namespace lark
