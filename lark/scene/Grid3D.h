// A continuous grid mesh: (columns + 1) x (rows + 1) shared vertices, two
// triangles per cell, bent by the Grid3D effects.
//
// Vertex (i, j), column i = 0..columns and row j = 0..rows, is element
// i x (rows + 1) + j of the vertex arrays. Effects read the rest (undeformed)
// vertices and write the current ones; positions outside the mesh read as
// zero and are not written. Main thread only.
#pragma once

#include <cstdint>

#include "lark/base/math/Vec3.h"
#include "lark/scene/GridMesh.h"

namespace lark {

class Grid3D : public GridMesh<Grid3D> {
public:
    Grid3D();
    ~Grid3D() override;

    void beforeBlit() override;
    void afterBlit() override;
    void blit() override;
    void calculateVertexPoints() override;

    bool getNeedDepthTestForBlit() const { return _needDepthTestForBlit; }
    void setNeedDepthTestForBlit(bool need) { _needDepthTestForBlit = need; }

    Vec3 restVertexAt(const Vec2& position) const;
    void setVertexAt(const Vec2& position, const Vec3& vertex);
    // The same by column and row, for effects that walk the whole mesh. A
    // vertex outside the mesh (or any, before the mesh is built) is logged:
    // it reads as zero and is not written.
    Vec3 restVertexAt(int32_t column, int32_t row) const;
    void setVertexAt(int32_t column, int32_t row, const Vec3& vertex);
    // Whether (column, row) names a vertex of the mesh.
    bool hasVertex(int32_t column, int32_t row) const {
        return column >= 0 && row >= 0 && column <= _meshColumns && row <= _meshRows;
    }

private:
    size_t vertexOffset(int32_t column, int32_t row) const {
        return static_cast<size_t>(column * (_meshRows + 1) + row) * 3u;
    }
    void logOutsideMesh(const char* operation, int32_t column, int32_t row) const;

    bool _needDepthTestForBlit;
    bool _oldDepthTest;
    bool _oldDepthWrite;
};

}  // namespace lark
