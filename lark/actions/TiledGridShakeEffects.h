// Tiled effects that move every tile's corners by random offsets of up to
// `range` (x, y and optionally z), drawn from the standard generator:
// ShakyTiles3D shakes every frame, ShatteredTiles3D breaks the tiles once
// on its first update and leaves them so. A range of 0 or below moves
// nothing.
#pragma once

#include "lark/actions/GridAction.h"
#include "lark/actions/GridEffectSupport.h"

namespace lark {

class ShakyTiles3D : public ShakeGridAction<ShakyTiles3D, TiledGrid3DAction> {
public:
    void update(float t) override;
};

// Its shake Z is the shatter Z.
class ShatteredTiles3D : public ShakeGridAction<ShatteredTiles3D, TiledGrid3DAction> {
public:
    // Not reset by a restart: an instance shatters once.
    void update(float t) override;

private:
    bool _once = false;
};

}  // namespace lark
