// Tiled effects that lift whole tiles in depth: WavesTiles3D (a wave
// sweeping across the tiles) and JumpTiles3D (neighbouring tiles jumping in
// opposite phase).
#pragma once

#include <cstdint>

#include "lark/actions/GridAction.h"
#include "lark/actions/GridEffectSupport.h"

namespace lark {

class WavesTiles3D : public AmplitudeGridAction<TiledGrid3DAction> {
public:
    static WavesTiles3D* create(float duration, const Size& gridSize, uint32_t waves, float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, uint32_t waves, float amplitude);

    WavesTiles3D* clone() const override;
    void update(float t) override;

private:
    uint32_t _waves = 0;
};

class JumpTiles3D : public AmplitudeGridAction<TiledGrid3DAction> {
public:
    static JumpTiles3D* create(float duration, const Size& gridSize, uint32_t jumps, float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, uint32_t jumps, float amplitude);

    JumpTiles3D* clone() const override;
    void update(float t) override;

private:
    uint32_t _jumps = 0;
};

}  // namespace lark
