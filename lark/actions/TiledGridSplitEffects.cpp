/*
 * Cuts the node into a grid one tile wide or one tile high and pushes neighbouring strips in
 * opposite directions. Both effects share slideStrips(), whose flag selects the index that counts
 * the strips and the axis they move along. The distance comes from the window size read at start,
 * so a later resize shows only after a restart.
 */
#include "lark/actions/TiledGridSplitEffects.h"

#include <initializer_list>

#include "lark/scene/Director.h"

namespace lark {

// --- StripSplitAction

void StripSplitAction::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    _winSize = Director::getInstance()->getWinSizeInPixels();
}

void StripSplitAction::slideStrips(bool rows, float t) {
    changeEveryTile([&](int32_t i, int32_t j, TileQuad& q) {
        // Even strips go one way, odd ones the other.
        const int32_t strip = rows ? j : i;
        // In a window 960 wide at t = 0.25, row 0 moves by -240 and row 1 by 240.
        const float shift = (strip % 2 == 0 ? -1.0f : 1.0f) * (rows ? _winSize.width : _winSize.height) * t;
        for (Vec3* corner : {&q.bottomLeft, &q.bottomRight, &q.topLeft, &q.topRight}) {
            (rows ? corner->x : corner->y) += shift;
        }
    });
}

// --- SplitRows

SplitRows* SplitRows::create(float duration, uint32_t rows) {
    bool (SplitRows::*init)(float, uint32_t) = &SplitRows::initWithDuration;
    return createAutoreleased<SplitRows>(init, duration, rows);
}

bool SplitRows::initWithDuration(float duration, uint32_t rows) {
    // Kept beside the grid size because clone() passes the count, not the size, to create().
    _rows = rows;
    return GridAction::initWithDuration(duration, Size(1.0f, static_cast<float>(rows)));
}

SplitRows* SplitRows::clone() const {
    return create(_duration, _rows);
}

void SplitRows::update(float t) {
    slideStrips(true, t);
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

void SplitCols::update(float t) {
    slideStrips(false, t);
}

}  // namespace lark
