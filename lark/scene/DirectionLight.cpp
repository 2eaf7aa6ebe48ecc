/*
 * Builds a directional light by turning its node to the direction, so its direction is read back
 * from the node's transform.
 */
#include "lark/scene/DirectionLight.h"

namespace lark {

DirectionLight* DirectionLight::create(const Vec3& direction, const Color3B& color) {
    DirectionLight* light = createAutoreleased<DirectionLight>();
    if (light != nullptr) {
        light->setRotationFromDirection(direction);
        light->setColor(color);
    }
    return light;
}

DirectionLight::~DirectionLight() = default;

}  // namespace lark
