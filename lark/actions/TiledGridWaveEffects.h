// Tiled effects that lift whole tiles in depth: WavesTiles3D (a wave
// sweeping across the tiles) and JumpTiles3D (neighbouring tiles jumping in
// opposite phase).
#pragma once

#include "lark/actions/GridAction.h"
#include "lark/actions/GridEffectSupport.h"

namespace lark {

class WavesTiles3D : public WaveGridAction<WavesTiles3D, TiledGrid3DAction> {
public:
    void update(float t) override;
};

// The count of waves is the count of jumps.
class JumpTiles3D : public WaveGridAction<JumpTiles3D, TiledGrid3DAction> {
public:
    void update(float t) override;
};

}  // namespace lark
