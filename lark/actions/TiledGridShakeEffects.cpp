#include "lark/actions/TiledGridShakeEffects.h"

#include "lark/actions/GridEffectSupport.h"

namespace lark {

namespace {

// Every tile from its rest quad, offsets drawn for the four x, then the
// four y, then (with z) the four z coordinates.
void shakeTiles(TiledGrid3D* grid, int32_t columns, int32_t rows, int32_t range, bool withZ) {
    for (int32_t i = 0; i < columns; ++i) {
        for (int32_t j = 0; j < rows; ++j) {
            TileQuad q = grid->restTileAt(i, j);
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
            grid->setTileAt(i, j, q);
        }
    }
}

}  // namespace

void ShakyTiles3D::update(float /*t*/) {
    if (TiledGrid3D* grid = currentGrid()) {
        shakeTiles(grid, gridColumns(), gridRows(), _randrange, _shakeZ);
    }
}

void ShatteredTiles3D::update(float /*t*/) {
    if (_once) {
        return;
    }
    if (TiledGrid3D* grid = currentGrid()) {
        shakeTiles(grid, gridColumns(), gridRows(), _randrange, _shakeZ);
        _once = true;
    }
}

}  // namespace lark
