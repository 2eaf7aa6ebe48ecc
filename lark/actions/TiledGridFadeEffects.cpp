/*
 * Rates each tile on each update with the virtual testFunc(), then switches it on, shrinks it or
 * collapses it. The one update() in FadeOutTRTiles serves all four effects: the others override
 * the rating, and the vertical ones use their own shrinking too. Tiles are written from their rest
 * quads, so no frame builds on the one before and time may run backwards.
 */
#include "lark/actions/TiledGridFadeEffects.h"

#include <cmath>

namespace lark {

namespace {

using InitWithSize = bool (GridAction::*)(float, const Size&);

template <typename T>
T* createFade(float duration, const Size& gridSize) {
    // The typed pointer picks the overload that takes a grid size.
    InitWithSize init = &GridAction::initWithDuration;
    return createAutoreleased<T>(init, duration, gridSize);
}

float sixthPower(float value) {
    // The power keeps the band of shrinking tiles narrow: 0.9 gives about 0.53, but 0.5 only about
    // 0.016.
    return std::pow(value, 6.0f);
}

}  // namespace

// --- FadeOutTRTiles

FadeOutTRTiles* FadeOutTRTiles::create(float duration, const Size& gridSize) {
    return createFade<FadeOutTRTiles>(duration, gridSize);
}

FadeOutTRTiles* FadeOutTRTiles::clone() const {
    return create(_duration, _gridSize);
}

float FadeOutTRTiles::testFunc(const Size& position, float time) {
    // On a 4 by 4 grid at time 0.5, n is 4: tile (1,1) rates 0.5 to the sixth, about 0.016, while
    // tile (2,2) rates 1 and is still on. At time 0, n is 0 and the whole grid stays on.
    const float n = _gridSize.width * time + _gridSize.height * time;
    if (n == 0.0f) {
        return 1.0f;
    }
    return sixthPower((position.width + position.height) / n);
}

void FadeOutTRTiles::turnOnTile(const Vec2& position) {
    setTileAt(position, restTileAt(position));
}

void FadeOutTRTiles::turnOffTile(const Vec2& position) {
    setTileAt(position, TileQuad());
}

void FadeOutTRTiles::transformTile(const Vec2& position, float distance) {
    const TiledGrid3D* grid = currentGrid();
    if (grid == nullptr) {
        return;
    }
    TileQuad q = restTileAt(position);
    const Vec2 step = grid->getStep();
    // distance is the share of the side that remains: a step of 32 and a distance of 0.25 move
    // each side in by 12, leaving 8.
    const float sx = step.x * 0.5f * (1.0f - distance);
    const float sy = step.y * 0.5f * (1.0f - distance);
    q.bottomLeft.x += sx;
    q.bottomLeft.y += sy;
    q.bottomRight.x -= sx;
    q.bottomRight.y += sy;
    q.topLeft.x += sx;
    q.topLeft.y -= sy;
    q.topRight.x -= sx;
    q.topRight.y -= sy;
    setTileAt(position, q);
}

void FadeOutTRTiles::update(float t) {
    if (currentGrid() == nullptr) {
        return;
    }
    for (int32_t i = 0; i < gridColumns(); ++i) {
        for (int32_t j = 0; j < gridRows(); ++j) {
            const Vec2 tile(static_cast<float>(i), static_cast<float>(j));
            const float distance = testFunc(Size(tile.x, tile.y), t);
            if (distance == 0.0f) {
                turnOffTile(tile);
            } else if (distance < 1.0f) {
                transformTile(tile, distance);
            } else {
                turnOnTile(tile);
            }
        }
    }
}

// --- FadeOutBLTiles

FadeOutBLTiles* FadeOutBLTiles::create(float duration, const Size& gridSize) {
    return createFade<FadeOutBLTiles>(duration, gridSize);
}

FadeOutBLTiles* FadeOutBLTiles::clone() const {
    return create(_duration, _gridSize);
}

float FadeOutBLTiles::testFunc(const Size& position, float time) {
    const float sum = position.width + position.height;
    // The tile at (0,0) would divide by zero, so it rates as on.
    if (sum == 0.0f) {
        return 1.0f;
    }
    return sixthPower(((1.0f - time) * _gridSize.height + (1.0f - time) * _gridSize.width) / sum);
}

// --- FadeOutUpTiles

FadeOutUpTiles* FadeOutUpTiles::create(float duration, const Size& gridSize) {
    return createFade<FadeOutUpTiles>(duration, gridSize);
}

FadeOutUpTiles* FadeOutUpTiles::clone() const {
    return create(_duration, _gridSize);
}

float FadeOutUpTiles::testFunc(const Size& position, float time) {
    const float n = _gridSize.height * time;
    if (n == 0.0f) {
        return 1.0f;
    }
    return sixthPower(position.height / n);
}

void FadeOutUpTiles::transformTile(const Vec2& position, float distance) {
    const TiledGrid3D* grid = currentGrid();
    if (grid == nullptr) {
        return;
    }
    TileQuad q = restTileAt(position);
    const float shift = (1.0f - distance) * (grid->getStep().y * 0.5f);
    q.bottomLeft.y += shift;
    q.bottomRight.y += shift;
    q.topLeft.y -= shift;
    q.topRight.y -= shift;
    setTileAt(position, q);
}

// --- FadeOutDownTiles

FadeOutDownTiles* FadeOutDownTiles::create(float duration, const Size& gridSize) {
    return createFade<FadeOutDownTiles>(duration, gridSize);
}

FadeOutDownTiles* FadeOutDownTiles::clone() const {
    return create(_duration, _gridSize);
}

float FadeOutDownTiles::testFunc(const Size& position, float time) {
    // Row 0 counts as 0.1 to avoid dividing by zero. With 4 rows it starts to shrink once (1 -
    // time) * 4 drops below 0.1, after time 0.975.
    const float row = position.height > 0.0f ? position.height : 0.1f;
    return sixthPower((1.0f - time) * _gridSize.height / row);
}

}  // namespace lark
