// The bases of the actions that deform a NodeGrid through a grid.
//
// Starting a grid action gives the NodeGrid a fresh, active grid of the
// action's size, or keeps its current grid when that grid has reuse
// counts left (then an active grid of the same size and kind freezes its
// current shape as the rest shape). A kept grid of another size or kind is
// replaced: an effect never addresses cells its grid does not have. The
// grid stays on after the action ends until a StopGrid switches it off.
// A target that is not a NodeGrid, or a grid that cannot be made (a refused
// size), is reported with a log line and the action changes nothing.
#pragma once

#include "lark/actions/ActionInterval.h"
#include "lark/base/math/Rect.h"
#include "lark/base/math/Size.h"
#include "lark/base/math/Vec3.h"
#include "lark/scene/Grid3D.h"
#include "lark/scene/TiledGrid3D.h"

namespace lark {

class GridBase;
class NodeGrid;

class GridAction : public ActionInterval {
public:
    GridAction() = default;

    bool initWithDuration(float duration, const Size& gridSize);

    // Only the concrete effects can be copied: null here.
    GridAction* clone() const override;
    // The effect played backwards in time (a ReverseTime of a copy).
    ActionInterval* reverse() const override;
    void startWithTarget(Node* target) override;

    // A new inactive grid of the kind the action needs; null here.
    virtual GridBase* getGrid();

    const Size& getGridSize() const { return _gridSize; }

protected:
    // Whether the action can draw on a grid of this kind.
    virtual bool worksOn(const GridBase* grid) const;
    // The target's grid when it is of the action's kind and size: the only
    // grid an update may write.
    GridBase* matchingGrid() const;
    int32_t gridColumns() const { return static_cast<int32_t>(_gridSize.width); }
    int32_t gridRows() const { return static_cast<int32_t>(_gridSize.height); }

    Size _gridSize;
    NodeGrid* _gridNodeTarget = nullptr;
};

class Grid3DAction : public GridAction {
public:
    GridBase* getGrid() override;

    // Forward to the target's grid; zero and nothing when there is none.
    Vec3 restVertexAt(const Vec2& position) const;
    void setVertexAt(const Vec2& position, const Vec3& vertex);
    Rect getGridRect() const;

protected:
    bool worksOn(const GridBase* grid) const override;
    // The grid an update writes, or null.
    Grid3D* currentGrid() const;
    // Runs change(i, j, v) on the rest value v of every vertex, column by
    // column, and writes v back; false, running nothing, without a grid.
    template <typename Change>
    bool changeEveryVertex(Change&& change) {
        Grid3D* grid = currentGrid();
        if (grid == nullptr) {
            return false;
        }
        for (int32_t i = 0; i <= gridColumns(); ++i) {
            for (int32_t j = 0; j <= gridRows(); ++j) {
                Vec3 v = grid->restVertexAt(i, j);
                change(i, j, v);
                grid->setVertexAt(i, j, v);
            }
        }
        return true;
    }
};

class TiledGrid3DAction : public GridAction {
public:
    GridBase* getGrid() override;

    TileQuad restTileAt(const Vec2& position) const;
    void setTileAt(const Vec2& position, const TileQuad& quad);

protected:
    bool worksOn(const GridBase* grid) const override;
    TiledGrid3D* currentGrid() const;
    // The same over the rest quad q of every tile.
    template <typename Change>
    bool changeEveryTile(Change&& change) {
        TiledGrid3D* grid = currentGrid();
        if (grid == nullptr) {
            return false;
        }
        for (int32_t i = 0; i < gridColumns(); ++i) {
            for (int32_t j = 0; j < gridRows(); ++j) {
                TileQuad q = grid->restTileAt(i, j);
                change(i, j, q);
                grid->setTileAt(i, j, q);
            }
        }
        return true;
    }
};

}  // namespace lark
