// A grid of independent tiles: columns x rows quads, moved by the tiled
// effects.
//
// Tile (i, j), column i = 0..columns - 1 and row j = 0..rows - 1, is tile
// number i x rows + j; its corners are stored bottom-left, bottom-right,
// top-left, top-right (a TileQuad). Effects read the rest tiles and write
// the current ones; positions outside the grid read as zeros and are not
// written. Main thread only.
#pragma once

#include <cstdint>

#include "lark/base/math/Vec3.h"
#include "lark/scene/GridMesh.h"

namespace lark {

// The four corners of one tile, in the order of the vertex arrays.
struct TileQuad {
    Vec3 bottomLeft;
    Vec3 bottomRight;
    Vec3 topLeft;
    Vec3 topRight;
};

class TiledGrid3D : public GridMesh<TiledGrid3D> {
public:
    TiledGrid3D();
    ~TiledGrid3D() override;

    void blit() override;
    void calculateVertexPoints() override;

    TileQuad restTileAt(const Vec2& position) const;
    void setTileAt(const Vec2& position, const TileQuad& quad);
    // The same by column and row, for effects that walk every tile.
    TileQuad restTileAt(int32_t column, int32_t row) const;
    void setTileAt(int32_t column, int32_t row, const TileQuad& quad);
    // Whether (column, row) names a tile of the grid.
    bool hasTile(int32_t column, int32_t row) const {
        return column >= 0 && row >= 0 && column < _meshColumns && row < _meshRows;
    }

private:
    size_t tileOffset(int32_t column, int32_t row) const {
        return static_cast<size_t>(column * _meshRows + row) * 12u;
    }
};

}  // namespace lark
