/*
 * Draws a random permutation of tile indices at each start and lets the updates work from it. An
 * index counts column by column, as column * rows + row, and both effects decode it the same way.
 * ShuffledTilesAction::startWithTarget() must run before anything reads _tilesOrder; ShuffleTiles
 * then derives a delta per tile from it, while TurnOffTiles uses the order itself as its switching
 * sequence.
 */
#include "lark/actions/TiledGridShuffleEffects.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <utility>

namespace lark {

namespace {

constexpr uint32_t kKeepGeneratorSeed = 0xFFFFFFFFu;

void shuffleOrder(uint32_t* array, uint32_t length) {
    // The test comes before the decrement, so k runs from length - 1 to 0 and a length of 0 does
    // nothing. The draw for k = 0 can only swap the element with itself, but it still advances the
    // generator.
    for (uint32_t k = length; k-- > 0;) {
        const auto m = static_cast<uint32_t>(std::rand()) % (k + 1);
        std::swap(array[k], array[m]);
    }
}

}  // namespace

// --- ShuffledTilesAction

bool ShuffledTilesAction::initWithDuration(float duration, const Size& gridSize, uint32_t seed) {
    if (!GridAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    _seed = seed;
    return true;
}

void ShuffledTilesAction::shuffle(uint32_t* array, uint32_t length) {
    shuffleOrder(array, length);
}

void ShuffledTilesAction::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    // Cleared before the grid check, so a refused start leaves no order from an earlier run for
    // the updates to use.
    _tilesOrder.clear();
    _tilesCount = 0;
    // Without a grid of this size the size may be anything: nothing is
    // allocated for it.
    if (currentGrid() == nullptr) {
        return;
    }
    if (_seed != kKeepGeneratorSeed) {
        // std::srand seeds the generator of the whole program, so other users of std::rand go on
        // from this seed as well.
        std::srand(_seed);
    }
    _tilesCount = static_cast<uint32_t>(_gridSize.width * _gridSize.height);
    _tilesOrder.resize(_tilesCount);
    std::iota(_tilesOrder.begin(), _tilesOrder.end(), 0u);
    shuffle(_tilesOrder.data(), _tilesCount);
}

// --- ShuffleTiles

ShuffleTiles* ShuffleTiles::create(float duration, const Size& gridSize, uint32_t seed) {
    bool (ShuffledTilesAction::*init)(float, const Size&, uint32_t) = &ShuffledTilesAction::initWithDuration;
    return createAutoreleased<ShuffleTiles>(init, duration, gridSize, seed);
}

ShuffleTiles* ShuffleTiles::clone() const {
    return create(_duration, _gridSize, _seed);
}

Size ShuffleTiles::getDelta(const Size& position) const {
    const float rows = _gridSize.height;
    const float index = position.width * rows + position.height;
    // Written so that a NaN fails too.
    if (!(position.width >= 0.0f && position.height >= 0.0f &&
          index < static_cast<float>(_tilesOrder.size()))) {
        return Size::ZERO;
    }
    // With 3 rows, tile (2,1) has index 7. If the order holds 3 there, the destination is column 3
    // / 3 = 1 and row 3 % 3 = 0, so the delta is (-1,-1).
    const uint32_t n = _tilesOrder[static_cast<size_t>(index)];
    const auto rowCount = static_cast<int32_t>(rows);
    const Vec2 destination(static_cast<float>(static_cast<int32_t>(n) / rowCount),
                           static_cast<float>(static_cast<int32_t>(n) % rowCount));
    return Size(static_cast<float>(static_cast<int32_t>(destination.x - position.width)),
                static_cast<float>(static_cast<int32_t>(destination.y - position.height)));
}

void ShuffleTiles::placeTile(const Vec2& position, const ShuffleTileState& tile) {
    TiledGrid3D* grid = currentGrid();
    if (grid == nullptr) {
        return;
    }
    TileQuad q = grid->restTileAt(position);
    const Vec2 step = grid->getStep();
    // Truncated towards zero: a step of 32 and an offset of -0.3 cells give -9, not -9.6.
    const auto dx = static_cast<float>(static_cast<int32_t>(step.x * tile.current.x));
    const auto dy = static_cast<float>(static_cast<int32_t>(step.y * tile.current.y));
    for (Vec3* corner : {&q.bottomLeft, &q.bottomRight, &q.topLeft, &q.topRight}) {
        corner->x += dx;
        corner->y += dy;
    }
    grid->setTileAt(position, q);
}

void ShuffleTiles::startWithTarget(Node* target) {
    // The base start goes first, because getDelta() reads the order it makes.
    ShuffledTilesAction::startWithTarget(target);
    _tiles.clear();
    if (_tilesOrder.empty()) {
        return;
    }
    _tiles.reserve(_tilesCount);
    for (int32_t i = 0; i < gridColumns(); ++i) {
        for (int32_t j = 0; j < gridRows(); ++j) {
            const Vec2 cell(static_cast<float>(i), static_cast<float>(j));
            _tiles.push_back({cell, cell, getDelta(Size(cell.x, cell.y))});
        }
    }
}

void ShuffleTiles::update(float t) {
    if (_tiles.empty() || currentGrid() == nullptr) {
        return;
    }
    size_t k = 0;
    for (int32_t i = 0; i < gridColumns(); ++i) {
        for (int32_t j = 0; j < gridRows(); ++j) {
            // Needs the same column-then-row loops with which startWithTarget() filled _tiles.
            ShuffleTileState& tile = _tiles[k++];
            // From here on current holds the offset from the rest place in cells, not the cell
            // itself: a delta of -1 at t = 0.5 gives -0.5.
            tile.current = Vec2(tile.delta.width * t, tile.delta.height * t);
            placeTile(Vec2(static_cast<float>(i), static_cast<float>(j)), tile);
        }
    }
}

// --- TurnOffTiles

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize) {
    return create(duration, gridSize, 0);
}

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize, uint32_t seed) {
    bool (ShuffledTilesAction::*init)(float, const Size&, uint32_t) = &ShuffledTilesAction::initWithDuration;
    return createAutoreleased<TurnOffTiles>(init, duration, gridSize, seed);
}

TurnOffTiles* TurnOffTiles::clone() const {
    return create(_duration, _gridSize, _seed);
}

void TurnOffTiles::turnOnTile(const Vec2& position) {
    setTileAt(position, restTileAt(position));
}

void TurnOffTiles::turnOffTile(const Vec2& position) {
    setTileAt(position, TileQuad());
}

void TurnOffTiles::update(float t) {
    if (_tilesCount == 0 || _tilesOrder.size() != _tilesCount) {
        return;
    }
    // Eases can push t outside 0..1, and a negative value does not convert to an unsigned count.
    // With 12 tiles, 0.5 turns off the first 6 of the order.
    const float progress = std::min(std::max(t, 0.0f), 1.0f);
    const auto off = static_cast<uint32_t>(static_cast<float>(_tilesCount) * progress);
    const float rows = _gridSize.height;
    for (uint32_t k = 0; k < _tilesCount; ++k) {
        const uint32_t n = _tilesOrder[k];
        const Vec2 position(static_cast<float>(static_cast<uint32_t>(static_cast<float>(n) / rows)),
                            static_cast<float>(n % static_cast<uint32_t>(rows)));
        if (k < off) {
            turnOffTile(position);
        } else {
            turnOnTile(position);
        }
    }
}

}  // namespace lark
