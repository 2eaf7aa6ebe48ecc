// The base of the grids that grid effects deform a node through.
//
// While a grid is active, the NodeGrid that owns it draws its content into
// the grid's texture (through a Grabber, between beforeDraw and afterDraw)
// and the grid draws that texture back as a mesh (blit). The base holds
// the texture, the capture, the cell geometry and the projection switch; it
// has no mesh, so a plain GridBase captures and restores but draws nothing.
// Grid3D and TiledGrid3D add the meshes.
//
// Grid sizes are refused with a log line unless columns and rows are whole
// numbers of at least 1 and the mesh stays within its 16-bit indices.
// Changing the grid size rebuilds the mesh (and the cell step), so a mesh is
// never drawn or addressed with more cells than it holds. Main thread only,
// with the GL context current.
#pragma once

#include <cstdint>

#include "lark/base/Ref.h"
#include "lark/base/math/Rect.h"
#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"
#include "lark/scene/Director.h"

namespace lark {

class GLProgram;
class Grabber;
class Node;
class Texture2D;

class GridBase : public Ref {
public:
    // A window-sized texture (the window in pixels, rounded up to powers of
    // two) and the window as the grid rect.
    static GridBase* create(const Size& gridSize);
    static GridBase* create(const Size& gridSize, Texture2D* texture, bool flipped);

    GridBase();
    ~GridBase() override;

    bool initWithSize(const Size& gridSize);
    bool initWithSize(const Size& gridSize, const Rect& rect);
    bool initWithSize(const Size& gridSize, Texture2D* texture, bool flipped);
    // The zero rect stands for the texture's content size in points.
    bool initWithSize(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect);

    bool isActive() const { return _active; }
    // Switching off re-applies the director's projection, undoing the 2D
    // projection a capture may have left.
    void setActive(bool active);
    int32_t getReuseGrid() const { return _reuseGrid; }
    void setReuseGrid(int32_t reuseGrid) { _reuseGrid = reuseGrid; }
    const Size& getGridSize() const { return _gridSize; }
    // A new size rebuilds the mesh with the cell step of the grid rect; a
    // refused size (see above) changes nothing.
    void setGridSize(const Size& gridSize);
    const Vec2& getStep() const { return _step; }
    void setStep(const Vec2& step) { _step = step; }
    const Rect& getGridRect() const { return _gridRect; }
    void setGridRect(const Rect& rect) { _gridRect = rect; }
    bool isTextureFlipped() const { return _isTextureFlipped; }
    // A change rebuilds the texture coordinates.
    void setTextureFlipped(bool flipped);
    Texture2D* getTexture() const { return _texture; }

    // Starts capturing into the texture with a 2D projection of the window.
    void beforeDraw();
    // Ends the capture, restores the projection and viewport and draws the
    // texture through the mesh. The target is not used.
    void afterDraw(Node* target);
    // An orthographic projection of the window in pixels, identity
    // model-view.
    void set2DProjection();

    virtual void beforeBlit() {}
    virtual void afterBlit() {}
    virtual void blit() {}
    // Freezes the current shape as the rest shape while the reuse count is
    // positive.
    virtual void reuse() {}
    virtual void calculateVertexPoints() {}

    GridBase(const GridBase&) = delete;
    GridBase& operator=(const GridBase&) = delete;

protected:
    // How many vertices a grid size needs: the limit of 16-bit indices
    // applies to it.
    enum class MeshLayout {
        NONE,
        SHARED_VERTICES,
        TILES,
    };

    explicit GridBase(MeshLayout layout);

    // Whole columns and rows from 1 up, within the vertex limit of the
    // layout; otherwise false with a log line naming `operation`.
    bool acceptsGridSize(const Size& gridSize, const char* operation) const;
    // Draws the texture on unit 0 through an indexed triangle mesh with the
    // director's current matrices (client-side arrays).
    void drawMesh(const float* vertices, const float* texCoords, const uint16_t* indices, int32_t indexCount);
    int32_t columns() const { return static_cast<int32_t>(_gridSize.width); }
    int32_t rows() const { return static_cast<int32_t>(_gridSize.height); }

    bool _active;
    int32_t _reuseGrid;
    Size _gridSize;
    Texture2D* _texture;
    Vec2 _step;
    Grabber* _grabber;
    bool _isTextureFlipped;
    GLProgram* _shaderProgram;
    Director::Projection _directorProjection;
    Rect _gridRect;

private:
    MeshLayout _layout;
};

}  // namespace lark
