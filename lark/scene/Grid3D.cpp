/*
 * Builds a mesh whose neighbouring cells share vertices, and lets effects bend it by reading rest
 * positions and writing current ones. calculateVertexPoints fills both vertex arrays and has to
 * succeed before a vertex can be read or written. When the grid is drawn, beforeBlit and afterBlit
 * bracket blit and, if asked to, switch depth testing and depth writing on for that one draw.
 */
#include "lark/scene/Grid3D.h"

#include <GLES2/gl2.h>

#include <algorithm>

#include "lark/base/Log.h"
#include "lark/renderer/RenderState.h"
#include "lark/renderer/RenderStateBlock.h"
#include "lark/renderer/Texture2D.h"

namespace lark {

Grid3D::Grid3D()
    : GridMesh(MeshLayout::SHARED_VERTICES),
      _needDepthTestForBlit(false),
      _oldDepthTest(false),
      _oldDepthWrite(false) {}

Grid3D::~Grid3D() = default;

void Grid3D::calculateVertexPoints() {
    const int32_t cols = columns();
    const int32_t rowCount = rows();
    const size_t vertexCount = static_cast<size_t>(cols + 1) * static_cast<size_t>(rowCount + 1);
    // A grid of 2 columns and 3 rows asks for 3 x 4 = 12 vertices and 2 x 3 x 6 = 36 indices. If
    // the resize is refused, nothing below may index the arrays.
    if (!resizeMesh(vertexCount, static_cast<size_t>(cols) * static_cast<size_t>(rowCount) * 6u)) {
        return;
    }

    for (int32_t x = 0; x < cols; ++x) {
        for (int32_t y = 0; y < rowCount; ++y) {
            float bounds[4];
            cellBounds(x, y, bounds);
            const float x1 = bounds[0];
            const float y1 = bounds[1];
            const float x2 = bounds[2];
            const float y2 = bounds[3];

            // Vertices run column by column. With 3 rows, cell (1, 2) gets a = 6, b = 10, c = 11
            // and d = 7. The casts lose nothing, because accepted grid sizes need at most 65536
            // vertices.
            const auto a = static_cast<uint16_t>(x * (rowCount + 1) + y);
            const auto b = static_cast<uint16_t>((x + 1) * (rowCount + 1) + y);
            const auto c = static_cast<uint16_t>((x + 1) * (rowCount + 1) + (y + 1));
            const auto d = static_cast<uint16_t>(x * (rowCount + 1) + (y + 1));

            // Index slots run row by row, unlike the vertices: with 2 columns and 3 rows, cell (1,
            // 2) starts at (2 x 2 + 1) x 6 = 30 and fills the last six of 36.
            uint16_t* cell = &_indices[static_cast<size_t>(y * cols + x) * 6u];
            const uint16_t triangles[6] = {a, b, d, b, c, d};
            std::copy(triangles, triangles + 6, cell);

            const uint16_t corners[4] = {a, b, c, d};
            const float positions[4][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
            for (int k = 0; k < 4; ++k) {
                // A vertex inside the mesh is written once by each of the four cells that meet
                // there.
                float* vertex = &_vertices[static_cast<size_t>(corners[k]) * 3u];
                vertex[0] = positions[k][0];
                vertex[1] = positions[k][1];
                vertex[2] = 0.0f;
                texCoordOf(positions[k][0], positions[k][1],
                           &_texCoordinates[static_cast<size_t>(corners[k]) * 2u]);
            }
        }
    }
    // Copied only once every position is set; this is the rest shape that restVertexAt reads.
    _originalVertices = _vertices;
}

void Grid3D::beforeBlit() {
    if (!_needDepthTestForBlit) {
        return;
    }
    // The old state is read from GL itself, while the new one is also told to the default state
    // block, so that its record agrees with GL.
    _oldDepthTest = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    GLboolean depthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    _oldDepthWrite = depthWrite == GL_TRUE;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    if (RenderState::StateBlock* defaults = RenderState::getDefaultStateBlock()) {
        defaults->setDepthTest(true);
        defaults->setDepthWrite(true);
    }
}

// Tests the same flag as beforeBlit, so the flag must not change between the two calls, or the
// saved state is not put back.
void Grid3D::afterBlit() {
    if (!_needDepthTestForBlit) {
        return;
    }
    if (_oldDepthTest) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(_oldDepthWrite ? GL_TRUE : GL_FALSE);
    if (RenderState::StateBlock* defaults = RenderState::getDefaultStateBlock()) {
        defaults->setDepthTest(_oldDepthTest);
        defaults->setDepthWrite(_oldDepthWrite);
    }
}

void Grid3D::blit() {
    drawWholeMesh();
}

Vec3 Grid3D::restVertexAt(const Vec2& position) const {
    const Cell cell = cellAt(position);
    return restVertexAt(cell.column, cell.row);
}

void Grid3D::setVertexAt(const Vec2& position, const Vec3& vertex) {
    const Cell cell = cellAt(position);
    setVertexAt(cell.column, cell.row, vertex);
}

Vec3 Grid3D::restVertexAt(int32_t column, int32_t row) const {
    if (!hasVertex(column, row)) {
        logOutsideMesh("restVertexAt", column, row);
        return Vec3::ZERO;
    }
    // Reads the rest shape, so an effect that computes each frame from it does not pile up earlier
    // deformations.
    const float* v = &_originalVertices[vertexOffset(column, row)];
    return Vec3(v[0], v[1], v[2]);
}

void Grid3D::setVertexAt(int32_t column, int32_t row, const Vec3& vertex) {
    if (!hasVertex(column, row)) {
        logOutsideMesh("setVertexAt", column, row);
        return;
    }
    // With 3 rows, vertex (1, 2) starts at float (1 x 4 + 2) x 3 = 18. The rest copy stays as it
    // was.
    float* v = &_vertices[vertexOffset(column, row)];
    v[0] = vertex.x;
    v[1] = vertex.y;
    v[2] = vertex.z;
}

void Grid3D::logOutsideMesh(const char* operation, int32_t column, int32_t row) const {
    // A negative column count marks a mesh not built yet; hasVertex then fails for every position,
    // since no column is both at least 0 and at most a negative number.
    if (_meshColumns < 0) {
        log("Grid3D::%s: the grid has no mesh yet (vertex (%d, %d))", operation, column, row);
    } else {
        log("Grid3D::%s: vertex (%d, %d) is outside the mesh of columns 0..%d and rows 0..%d", operation,
            column, row, _meshColumns, _meshRows);
    }
}

}  // namespace lark
