#include "lark/actions/TiledGridShakeEffects.h"

#include "lark/actions/GridEffectSupport.h"

namespace lark {

namespace {

// Offsets drawn for the four x, then the four y, then (with z) the four z
// coordinates of a tile's rest quad.
void shakeTile(TileQuad& q, int32_t range, bool withZ) {
    Vec3* corners[4] = {&q.bottomLeft, &q.bottomRight, &q.topLeft, &q.topRight};
    for (Vec3* corner : corners) {
        corner->x += gridRandomOffset(range);
    }
    for (Vec3* corner : corners) {
        corner->y += gridRandomOffset(range);
    }
    if (withZ) {
        for (Vec3* corner : corners) {
            corner->z += gridRandomOffset(range);
        }
    }
}

}  // namespace

void ShakyTiles3D::update(float /*t*/) {
    changeEveryTile([&](int32_t /*i*/, int32_t /*j*/, TileQuad& q) { shakeTile(q, _randrange, _shakeZ); });
}

void ShatteredTiles3D::update(float /*t*/) {
    if (_once) {
        return;
    }
    _once = changeEveryTile(
        [&](int32_t /*i*/, int32_t /*j*/, TileQuad& q) { shakeTile(q, _randrange, _shakeZ); });
}

}  // namespace lark
