// A cone of light from its position along its direction: full inside the
// inner angle, fading out to the outer angle, out to its range. Angles in
// radians.
#pragma once

#include "lark/base/math/Color.h"
#include "lark/scene/BaseLight.h"

namespace lark {

class SpotLight : public BaseLight {
public:
    // Autoreleased; turned, placed, coloured, with both angles and the range.
    static SpotLight* create(const Vec3& direction, const Vec3& position, const Color3B& color,
                             float innerAngle, float outerAngle, float range);

    LightType getLightType() const override { return LightType::SPOT; }

    void setDirection(const Vec3& direction) { setRotationFromDirection(direction); }
    // In the parent's space, and in the world's.
    Vec3 getDirection() const { return directionOf(getNodeToParentTransform()); }
    Vec3 getDirectionInWorld() const { return directionOf(getNodeToWorldTransform()); }

    void setRange(float range) { _range = range; }
    float getRange() const { return _range; }
    // Each keeps the cosine beside the angle, as shaders use it.
    void setInnerAngle(float angle);
    float getInnerAngle() const { return _innerAngle; }
    float getCosInnerAngle() const { return _cosInnerAngle; }
    void setOuterAngle(float angle);
    float getOuterAngle() const { return _outerAngle; }
    float getCosOuterAngle() const { return _cosOuterAngle; }

    SpotLight() = default;
    ~SpotLight() override;

private:
    float _range = 0.0f;
    float _innerAngle = 0.0f;
    float _cosInnerAngle = 1.0f;
    float _outerAngle = 0.0f;
    float _cosOuterAngle = 1.0f;
};

}  // namespace lark
