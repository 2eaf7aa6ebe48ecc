// The base of the light nodes: a light source for 3D shading whose colour is
// the node's colour and whose position and direction come from the node's
// transform (a light looks down its local -z axis).
//
// While in a running tree a light is listed, once, in its scene's light
// list, which the 3D drawing code reads; it leaves the list when it exits.
// Main thread only.
#pragma once

#include <cstdint>

#include "lark/base/math/Vec3.h"
#include "lark/scene/Node.h"

namespace lark {

class Mat4;

enum class LightType : int32_t {
    DIRECTIONAL = 0,
    POINT = 1,
    SPOT = 2,
    AMBIENT = 3,
};

class BaseLight : public Node {
public:
    // --- virtual operation added after Node's.
    virtual LightType getLightType() const = 0;

    void setIntensity(float intensity) { _intensity = intensity; }
    float getIntensity() const { return _intensity; }
    // The bits of the objects this light shines on.
    void setLightFlag(uint32_t flag) { _lightFlag = flag; }
    uint32_t getLightFlag() const { return _lightFlag; }
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }

    void onEnter() override;
    void onExit() override;

protected:
    BaseLight() = default;
    ~BaseLight() override;

    // Turns the node so that its local -z axis points along `direction`.
    void setRotationFromDirection(const Vec3& direction);
    // Where the local -z axis of `transform` points: its negated third
    // column.
    static Vec3 directionOf(const Mat4& transform);

private:
    float _intensity = 1.0f;
    uint32_t _lightFlag = 1;
    bool _enabled = true;
};

}  // namespace lark
