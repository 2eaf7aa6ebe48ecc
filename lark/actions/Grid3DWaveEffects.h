// Grid3D effects that move vertices along sine waves: Waves3D (depth waves
// across the node), Ripple3D (rings around a point), Liquid (inner vertices
// wobble, the outline stays) and Waves (sideways and upward waves). Each
// frame is computed from the rest vertices and the time alone.
#pragma once

#include <cstdint>

#include "lark/actions/GridAction.h"
#include "lark/actions/GridEffectSupport.h"

namespace lark {

class Waves3D : public WaveGridAction<Waves3D, Grid3DAction> {
public:
    void update(float t) override;
};

class Ripple3D : public WaveGridAction<Ripple3D, Grid3DAction> {
public:
    static Ripple3D* create(float duration, const Size& gridSize, const Vec2& position, float radius,
                            uint32_t waves, float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius,
                          uint32_t waves, float amplitude);

    const Vec2& getPosition() const { return _position; }
    void setPosition(const Vec2& position) { _position = position; }

    Ripple3D* clone() const override;
    void update(float t) override;

private:
    Vec2 _position;
    float _radius = 0.0f;
};

class Liquid : public WaveGridAction<Liquid, Grid3DAction> {
public:
    void update(float t) override;
};

class Waves : public WaveGridAction<Waves, Grid3DAction> {
public:
    static Waves* create(float duration, const Size& gridSize, uint32_t waves, float amplitude,
                         bool horizontal, bool vertical);
    bool initWithDuration(float duration, const Size& gridSize, uint32_t waves, float amplitude,
                          bool horizontal, bool vertical);

    Waves* clone() const override;
    void update(float t) override;

private:
    bool _vertical = false;
    bool _horizontal = false;
};

}  // namespace lark
