// What the two grid meshes share: their creation, the arrays handed to GL
// (current vertices, rest vertices that effects read, texture coordinates
// and 16-bit indices) and reuse, which freezes the current shape as the
// rest shape while the reuse count is positive. Grid3D and TiledGrid3D lay
// the arrays out and draw them. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lark/renderer/Texture2D.h"
#include "lark/scene/GridBase.h"

namespace lark {

template <typename Derived>
class GridMesh : public GridBase {
public:
    // A window-sized texture; a zero rect covers the window.
    static Derived* create(const Size& gridSize) { return create(gridSize, Rect::ZERO); }
    static Derived* create(const Size& gridSize, const Rect& rect) {
        bool (GridBase::*init)(const Size&, const Rect&) = &GridBase::initWithSize;
        return createAutoreleased<Derived>(init, gridSize, rect);
    }
    static Derived* create(const Size& gridSize, Texture2D* texture, bool flipped) {
        return create(gridSize, texture, flipped, Rect::ZERO);
    }
    static Derived* create(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect) {
        bool (GridBase::*init)(const Size&, Texture2D*, bool, const Rect&) = &GridBase::initWithSize;
        return createAutoreleased<Derived>(init, gridSize, texture, flipped, rect);
    }

    void reuse() override {
        if (_reuseGrid > 0) {
            _originalVertices = _vertices;
            --_reuseGrid;
        }
    }

    const std::vector<float>& getVertices() const { return _vertices; }
    const std::vector<float>& getOriginalVertices() const { return _originalVertices; }
    const std::vector<float>& getTexCoordinates() const { return _texCoordinates; }
    const std::vector<uint16_t>& getIndices() const { return _indices; }

protected:
    struct Cell {
        int32_t column;
        int32_t row;
    };

    explicit GridMesh(MeshLayout layout) : GridBase(layout) {}

    // The whole column and row a position names; (-1, -1), which names no
    // cell, for positions that are negative, not numbers or too large for
    // any mesh.
    static Cell cellAt(const Vec2& position) {
        constexpr float kBeyondAnyMesh = 65536.0f;
        if (!(position.x >= 0.0f && position.y >= 0.0f && position.x < kBeyondAnyMesh &&
              position.y < kBeyondAnyMesh)) {
            return Cell{-1, -1};
        }
        return Cell{static_cast<int32_t>(position.x), static_cast<int32_t>(position.y)};
    }

    // Sizes the emptied arrays for the current grid size (indices as
    // given, vertices with 3 floats and texture coordinates with 2); false,
    // leaving them, without a texture.
    bool resizeMesh(size_t vertexCount, size_t indexCount) {
        if (_texture == nullptr) {
            return false;
        }
        _vertices.assign(vertexCount * 3u, 0.0f);
        _texCoordinates.assign(vertexCount * 2u, 0.0f);
        _indices.assign(indexCount, 0);
        _meshColumns = columns();
        _meshRows = rows();
        return true;
    }

    // The corners of cell (x, y) of the grid rect: left, bottom, right, top.
    void cellBounds(int32_t x, int32_t y, float* bounds) const {
        bounds[0] = static_cast<float>(x) * _step.x + _gridRect.origin.x;
        bounds[1] = static_cast<float>(y) * _step.y + _gridRect.origin.y;
        bounds[2] = bounds[0] + _step.x;
        bounds[3] = bounds[1] + _step.y;
    }

    // Where a point of the grid rect samples the texture: over its pixel
    // size, mirrored vertically in its content height when flipped.
    void texCoordOf(float x, float y, float* out) const {
        const float imageH = _texture->getContentSizeInPixels().height;
        out[0] = x / static_cast<float>(_texture->getPixelsWide());
        out[1] = (_isTextureFlipped ? imageH - y : y) / static_cast<float>(_texture->getPixelsHigh());
    }

    // Draws the whole mesh.
    void drawWholeMesh() {
        drawMesh(_vertices.data(), _texCoordinates.data(), _indices.data(),
                 static_cast<int32_t>(_indices.size()));
    }

    std::vector<float> _texCoordinates;
    std::vector<float> _vertices;
    std::vector<float> _originalVertices;
    std::vector<uint16_t> _indices;
    // The size the arrays were built for; -1 before any.
    int32_t _meshColumns = -1;
    int32_t _meshRows = -1;
};

}  // namespace lark
