// A light shining every way from its position, out to its range.
#pragma once

#include "lark/base/math/Color.h"
#include "lark/scene/BaseLight.h"

namespace lark {

class PointLight : public BaseLight {
public:
    // Autoreleased; placed, coloured, with the range.
    static PointLight* create(const Vec3& position, const Color3B& color, float range);

    LightType getLightType() const override { return LightType::POINT; }

    void setRange(float range) { _range = range; }
    float getRange() const { return _range; }

    PointLight() = default;
    ~PointLight() override;

private:
    float _range = 0.0f;
};

}  // namespace lark
