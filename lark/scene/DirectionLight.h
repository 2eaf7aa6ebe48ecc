// A light from far away: parallel rays along its direction.
#pragma once

#include "lark/base/math/Color.h"
#include "lark/scene/BaseLight.h"

namespace lark {

class DirectionLight : public BaseLight {
public:
    // Autoreleased; turned to the direction, coloured.
    static DirectionLight* create(const Vec3& direction, const Color3B& color);

    LightType getLightType() const override { return LightType::DIRECTIONAL; }

    void setDirection(const Vec3& direction) { setRotationFromDirection(direction); }
    // In the parent's space, and in the world's.
    Vec3 getDirection() const { return directionOf(getNodeToParentTransform()); }
    Vec3 getDirectionInWorld() const { return directionOf(getNodeToWorldTransform()); }

    DirectionLight() = default;
    ~DirectionLight() override;
};

}  // namespace lark
