/*
 * Builds a mesh in which no two tiles share a vertex, so one tile can move without pulling its
 * neighbours along. calculateVertexPoints lays the tiles out and keeps a second copy of their
 * positions as the rest state. restTileAt reads that copy while setTileAt writes the current
 * positions, so an effect can work from the rest state instead of adding to its last result. The
 * mesh has to be calculated before either is used, since both index straight into its arrays.
 */
#include "lark/scene/TiledGrid3D.h"

#include <cstring>
#include <initializer_list>

#include "lark/renderer/FrameDriver.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/Texture2D.h"

namespace lark {

TiledGrid3D::TiledGrid3D() : GridMesh(MeshLayout::TILES) {}

TiledGrid3D::~TiledGrid3D() = default;

void TiledGrid3D::calculateVertexPoints() {
    const int32_t cols = columns();
    const int32_t rowCount = rows();
    // Four vertices and six indices per tile: a 3 x 2 grid has 6 tiles, 24 vertices and 36
    // indices.
    const size_t tiles = static_cast<size_t>(cols) * static_cast<size_t>(rowCount);
    if (!resizeMesh(tiles * 4u, tiles * 6u)) {
        return;
    }

    float* vertex = _vertices.data();
    float* tex = _texCoordinates.data();
    // Columns outside and rows inside give the tile order that tileOffset assumes. With 2 rows,
    // tile (1, 0) is number 2 and starts at float 24.
    for (int32_t x = 0; x < cols; ++x) {
        for (int32_t y = 0; y < rowCount; ++y) {
            float bounds[4];
            cellBounds(x, y, bounds);
            const float x1 = bounds[0];
            const float y1 = bounds[1];
            const float x2 = bounds[2];
            const float y2 = bounds[3];
            const float corners[4][2] = {{x1, y1}, {x2, y1}, {x1, y2}, {x2, y2}};
            for (const auto& corner : corners) {
                *vertex++ = corner[0];
                *vertex++ = corner[1];
                *vertex++ = 0.0f;
                // Taken from the rest position and left alone by setTileAt, so a moved tile
                // carries its piece of the picture with it.
                texCoordOf(corner[0], corner[1], tex);
                tex += 2;
            }
        }
    }
    for (size_t q = 0; q < tiles; ++q) {
        const auto base = static_cast<uint16_t>(q * 4u);
        // Two triangles that share the bottom-right to top-left diagonal: tile 2 has base 8 and
        // gets 8, 9, 10 and 9, 10, 11.
        const uint16_t pattern[6] = {base,
                                     static_cast<uint16_t>(base + 1),
                                     static_cast<uint16_t>(base + 2),
                                     static_cast<uint16_t>(base + 1),
                                     static_cast<uint16_t>(base + 2),
                                     static_cast<uint16_t>(base + 3)};
        std::memcpy(&_indices[q * 6u], pattern, sizeof(pattern));
    }
    _originalVertices = _vertices;
}

void TiledGrid3D::blit() {
    drawWholeMesh();
    const auto indexCount = static_cast<int32_t>(_indices.size());
    if (Renderer* renderer = FrameDriver::installedRenderer()) {
        renderer->addDrawnBatches(1);
        // Counts indices, not stored vertices: 6 tiles add 36, not 24.
        renderer->addDrawnVertices(static_cast<uint64_t>(indexCount));
    }
}

// Does not check the range: the caller passes a tile for which hasTile holds, as the overload by
// position does.
TileQuad TiledGrid3D::restTileAt(int32_t column, int32_t row) const {
    const float* f = &_originalVertices[tileOffset(column, row)];
    return TileQuad{Vec3(f[0], f[1], f[2]), Vec3(f[3], f[4], f[5]), Vec3(f[6], f[7], f[8]),
                    Vec3(f[9], f[10], f[11])};
}

void TiledGrid3D::setTileAt(int32_t column, int32_t row, const TileQuad& quad) {
    // A tile is 12 floats in a row, four corners of x, y and z, and the loop must keep the corner
    // order of calculateVertexPoints.
    float* f = &_vertices[tileOffset(column, row)];
    for (const Vec3* corner : {&quad.bottomLeft, &quad.bottomRight, &quad.topLeft, &quad.topRight}) {
        *f++ = corner->x;
        *f++ = corner->y;
        *f++ = corner->z;
    }
}

TileQuad TiledGrid3D::restTileAt(const Vec2& position) const {
    const Cell cell = cellAt(position);
    return hasTile(cell.column, cell.row) ? restTileAt(cell.column, cell.row) : TileQuad();
}

void TiledGrid3D::setTileAt(const Vec2& position, const TileQuad& quad) {
    const Cell cell = cellAt(position);
    if (hasTile(cell.column, cell.row)) {
        setTileAt(cell.column, cell.row, quad);
    }
}

}  // namespace lark
