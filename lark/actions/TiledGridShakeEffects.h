// Tiled effects that move every tile's corners by random offsets of up to
// `range` (x, y and optionally z), drawn from the standard generator:
// ShakyTiles3D shakes every frame, ShatteredTiles3D breaks the tiles once
// on its first update and leaves them so. A range of 0 or below moves
// nothing.
#pragma once

#include <cstdint>

#include "lark/actions/GridAction.h"

namespace lark {

class ShakyTiles3D : public TiledGrid3DAction {
public:
    static ShakyTiles3D* create(float duration, const Size& gridSize, int32_t range, bool shakeZ);
    bool initWithDuration(float duration, const Size& gridSize, int32_t range, bool shakeZ);

    ShakyTiles3D* clone() const override;
    void update(float t) override;

private:
    int32_t _randrange = 0;
    bool _shakeZ = false;
};

class ShatteredTiles3D : public TiledGrid3DAction {
public:
    static ShatteredTiles3D* create(float duration, const Size& gridSize, int32_t range, bool shatterZ);
    bool initWithDuration(float duration, const Size& gridSize, int32_t range, bool shatterZ);

    ShatteredTiles3D* clone() const override;
    // Not reset by a restart: an instance shatters once.
    void update(float t) override;

private:
    int32_t _randrange = 0;
    bool _once = false;
    bool _shatterZ = false;
};

}  // namespace lark
