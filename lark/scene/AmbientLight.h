// Light that reaches everything equally, from no place or direction.
#pragma once

#include "lark/base/math/Color.h"
#include "lark/scene/BaseLight.h"

namespace lark {

class AmbientLight : public BaseLight {
public:
    // Autoreleased, coloured.
    static AmbientLight* create(const Color3B& color);

    LightType getLightType() const override { return LightType::AMBIENT; }

    AmbientLight() = default;
    ~AmbientLight() override;
};

}  // namespace lark
