/*
 * Creates a point light and sets it up, returning null if creation fails; a caller that keeps it
 * must retain it.
 */
#include "lark/scene/PointLight.h"

namespace lark {

PointLight* PointLight::create(const Vec3& position, const Color3B& color, float range) {
    PointLight* light = createAutoreleased<PointLight>();
    if (light != nullptr) {
        light->setPosition3D(position);
        light->setColor(color);
        light->_range = range;
    }
    return light;
}

PointLight::~PointLight() = default;

}  // namespace lark
