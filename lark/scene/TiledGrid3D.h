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
#include <vector>

#include "lark/core/math/Vec3.h"
#include "lark/scene/GridBase.h"

namespace lark {

// The four corners of one tile, in the order of the vertex arrays.
struct TileQuad {
    Vec3 bottomLeft;
    Vec3 bottomRight;
    Vec3 topLeft;
    Vec3 topRight;
};

class TiledGrid3D : public GridBase {
public:
    static TiledGrid3D* create(const Size& gridSize);
    static TiledGrid3D* create(const Size& gridSize, const Rect& rect);
    static TiledGrid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);
    static TiledGrid3D* create(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect);

    TiledGrid3D();
    ~TiledGrid3D() override;

    void blit() override;
    void reuse() override;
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

    const std::vector<float>& getVertices() const { return _vertices; }
    const std::vector<float>& getOriginalVertices() const { return _originalVertices; }
    const std::vector<float>& getTexCoordinates() const { return _texCoordinates; }
    const std::vector<uint16_t>& getIndices() const { return _indices; }

private:
    size_t tileOffset(int32_t column, int32_t row) const {
        return static_cast<size_t>(column * _meshRows + row) * 12u;
    }

    std::vector<float> _texCoordinates;
    std::vector<float> _vertices;
    std::vector<float> _originalVertices;
    std::vector<uint16_t> _indices;
    // The size the arrays were built for; 0 before any.
    int32_t _meshColumns;
    int32_t _meshRows;
};

}  // namespace lark
