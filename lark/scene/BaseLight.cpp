// BaseLight: the scene's light list and the rotation of a direction.
#include "lark/scene/BaseLight.h"

#include <algorithm>
#include <cmath>

#include "lark/base/math/Mat4.h"
#include "lark/base/math/MathBase.h"
#include "lark/scene/Scene.h"

namespace lark {

BaseLight::~BaseLight() = default;

void BaseLight::onEnter() {
    if (Scene* scene = getScene()) {
        std::vector<BaseLight*>& lights = scene->_lights;
        // The search keeps a light that enters again while still listed from being added twice.
        if (std::find(lights.begin(), lights.end(), this) == lights.end()) {
            lights.push_back(this);
        }
    }
    Node::onEnter();
}

void BaseLight::onExit() {
    if (Scene* scene = getScene()) {
        std::vector<BaseLight*>& lights = scene->_lights;
        const auto listed = std::find(lights.begin(), lights.end(), this);
        // A light that isn't in the list leaves it untouched, since erasing end() would be
        // undefined.
        if (listed != lights.end()) {
            lights.erase(listed);
        }
    }
    Node::onExit();
}

void BaseLight::setRotationFromDirection(const Vec3& direction) {
    // Both angles come from ratios, so the direction needn't be unit length; (0, 0, -1) gives no
    // turn and (-1, 0, 0) gives 90 degrees.
    const float rotY = std::atan2(-direction.x, -direction.z) * kRadiansToDegrees;
    const float horizontal = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    // For (0, -1, -1), horizontal is 1 and the pitch is -45 degrees.
    const float rotX = -(std::atan2(-direction.y, horizontal) * kRadiansToDegrees);
    setRotation3D(Vec3(rotX, rotY, 0.0f));
}

Vec3 BaseLight::directionOf(const Mat4& transform) {
    // The result isn't normalised, so any scale in the transform carries into its length.
    return Vec3(-transform.m[8], -transform.m[9], -transform.m[10]);
}

}  // namespace lark
