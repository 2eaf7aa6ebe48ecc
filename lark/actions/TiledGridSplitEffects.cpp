#include "lark/actions/TiledGridSplitEffects.h"

#include "lark/core/Director.h"

namespace lark {

namespace {

// Even strips go one way, odd ones the other.
float stripDirection(int32_t strip) {
    return strip % 2 == 0 ? -1.0f : 1.0f;
}

}  // namespace

// --- SplitRows

SplitRows* SplitRows::create(float duration, uint32_t rows) {
    bool (SplitRows::*init)(float, uint32_t) = &SplitRows::initWithDuration;
    return createAutoreleased<SplitRows>(init, duration, rows);
}

bool SplitRows::initWithDuration(float duration, uint32_t rows) {
    _rows = rows;
    return GridAction::initWithDuration(duration, Size(1.0f, static_cast<float>(rows)));
}

SplitRows* SplitRows::clone() const {
    return create(_duration, _rows);
}

void SplitRows::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    _winSize = Director::getInstance()->getWinSizeInPixels();
}

void SplitRows::update(float t) {
    TiledGrid3D* grid = currentGrid();
    if (grid == nullptr) {
        return;
    }
    for (int32_t j = 0; j < gridRows(); ++j) {
        TileQuad q = grid->restTileAt(0, j);
        const float shift = stripDirection(j) * _winSize.width * t;
        q.bottomLeft.x += shift;
        q.bottomRight.x += shift;
        q.topLeft.x += shift;
        q.topRight.x += shift;
        grid->setTileAt(0, j, q);
    }
}

// --- SplitCols

SplitCols* SplitCols::create(float duration, uint32_t columns) {
    bool (SplitCols::*init)(float, uint32_t) = &SplitCols::initWithDuration;
    return createAutoreleased<SplitCols>(init, duration, columns);
}

bool SplitCols::initWithDuration(float duration, uint32_t columns) {
    _columns = columns;
    return GridAction::initWithDuration(duration, Size(static_cast<float>(columns), 1.0f));
}

SplitCols* SplitCols::clone() const {
    return create(_duration, _columns);
}

void SplitCols::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    _winSize = Director::getInstance()->getWinSizeInPixels();
}

void SplitCols::update(float t) {
    TiledGrid3D* grid = currentGrid();
    if (grid == nullptr) {
        return;
    }
    for (int32_t i = 0; i < gridColumns(); ++i) {
        TileQuad q = grid->restTileAt(i, 0);
        const float shift = stripDirection(i) * _winSize.height * t;
        q.bottomLeft.y += shift;
        q.bottomRight.y += shift;
        q.topLeft.y += shift;
        q.topRight.y += shift;
        grid->setTileAt(i, 0, q);
    }
}

}  // namespace lark
