/*
 * Puts a grid of the action's kind and size on the target NodeGrid and guards what effects may
 * write. startWithTarget keeps a suitable reusable grid or asks the virtual getGrid for a new one.
 * Later accesses go through currentGrid, which looks up the node's grid again through matchingGrid
 * instead of caching it, so a grid replaced meanwhile by one of another size or kind is left
 * alone.
 */
#include "lark/actions/GridAction.h"

#include "lark/actions/ReverseTime.h"
#include "lark/base/Log.h"
#include "lark/scene/Grid3D.h"
#include "lark/scene/NodeGrid.h"

namespace lark {

bool GridAction::initWithDuration(float duration, const Size& gridSize) {
    if (!ActionInterval::initWithDuration(duration)) {
        return false;
    }
    _gridSize = gridSize;
    return true;
}

GridAction* GridAction::clone() const {
    return nullptr;
}

ActionInterval* GridAction::reverse() const {
    // The virtual call copies the concrete effect; a class that does not override clone gets null
    // here and cannot be reversed.
    GridAction* copy = clone();
    if (copy == nullptr) {
        return nullptr;
    }
    return ReverseTime::create(copy);
}

GridBase* GridAction::getGrid() {
    return nullptr;
}

bool GridAction::worksOn(const GridBase* grid) const {
    return grid != nullptr;
}

GridBase* GridAction::matchingGrid() const {
    if (_gridNodeTarget == nullptr) {
        return nullptr;
    }
    GridBase* grid = _gridNodeTarget->getGrid();
    // The null test must come first, as the later ones read the grid. An effect of 15 x 10 gets
    // null for a 16 x 10 grid, since its indices would not match the cells.
    if (grid == nullptr || !worksOn(grid) || grid->getGridSize().width != _gridSize.width ||
        grid->getGridSize().height != _gridSize.height) {
        return nullptr;
    }
    return grid;
}

void GridAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Set before getGrid is called below, because the subclasses read the grid rectangle from this
    // node. For other targets it is null, which makes matchingGrid return null too.
    _gridNodeTarget = dynamic_cast<NodeGrid*>(target);
    if (_gridNodeTarget == nullptr) {
        log("GridAction::startWithTarget error: the target is not a NodeGrid");
        return;
    }
    GridBase* grid = _gridNodeTarget->getGrid();
    if (grid != nullptr && grid->getReuseGrid() > 0) {
        const bool sameSize =
            grid->getGridSize().width == _gridSize.width && grid->getGridSize().height == _gridSize.height;
        if (sameSize && worksOn(grid)) {
            if (grid->isActive()) {
                grid->reuse();
            }
            return;
        }
        // Keeping it would let the effect address cells the grid lacks.
    }
    if (grid != nullptr && grid->isActive()) {
        grid->setActive(false);
    }
    // The subclass decides the kind of grid; the base version returns null and so ends in the log
    // line.
    GridBase* fresh = getGrid();
    if (fresh == nullptr) {
        log("GridAction::startWithTarget error: no grid of %g x %g for the target",
            static_cast<double>(_gridSize.width), static_cast<double>(_gridSize.height));
        return;
    }
    _gridNodeTarget->setGrid(fresh);
    fresh->setActive(true);
}

// --- Grid3DAction

GridBase* Grid3DAction::getGrid() {
    const Rect rect = _gridNodeTarget != nullptr ? _gridNodeTarget->getGridRect() : Rect::ZERO;
    return Grid3D::create(_gridSize, rect);
}

bool Grid3DAction::worksOn(const GridBase* grid) const {
    // A cast of null yields null, so a missing grid is refused here as well.
    return dynamic_cast<const Grid3D*>(grid) != nullptr;
}

Grid3D* Grid3DAction::currentGrid() const {
    // The static cast relies on matchingGrid having passed the grid through worksOn, so an
    // override of worksOn must keep accepting only Grid3D objects.
    return static_cast<Grid3D*>(matchingGrid());
}

Vec3 Grid3DAction::restVertexAt(const Vec2& position) const {
    const Grid3D* grid = currentGrid();
    return grid != nullptr ? grid->restVertexAt(position) : Vec3::ZERO;
}

void Grid3DAction::setVertexAt(const Vec2& position, const Vec3& vertex) {
    if (Grid3D* grid = currentGrid()) {
        grid->setVertexAt(position, vertex);
    }
}

Rect Grid3DAction::getGridRect() const {
    const Grid3D* grid = currentGrid();
    return grid != nullptr ? grid->getGridRect() : Rect::ZERO;
}

// --- TiledGrid3DAction

GridBase* TiledGrid3DAction::getGrid() {
    const Rect rect = _gridNodeTarget != nullptr ? _gridNodeTarget->getGridRect() : Rect::ZERO;
    return TiledGrid3D::create(_gridSize, rect);
}

bool TiledGrid3DAction::worksOn(const GridBase* grid) const {
    return dynamic_cast<const TiledGrid3D*>(grid) != nullptr;
}

TiledGrid3D* TiledGrid3DAction::currentGrid() const {
    // The same dependence on worksOn holds here, for TiledGrid3D.
    return static_cast<TiledGrid3D*>(matchingGrid());
}

TileQuad TiledGrid3DAction::restTileAt(const Vec2& position) const {
    const TiledGrid3D* grid = currentGrid();
    // Without a matching grid the caller gets a default TileQuad and no other sign that the lookup
    // failed.
    return grid != nullptr ? grid->restTileAt(position) : TileQuad();
}

void TiledGrid3DAction::setTileAt(const Vec2& position, const TileQuad& quad) {
    // Without a matching grid the quad is dropped silently.
    if (TiledGrid3D* grid = currentGrid()) {
        grid->setTileAt(position, quad);
    }
}

}  // namespace lark
