// Tiled effects driven by a random order of the tiles, fixed at each start:
// ShuffleTiles slides every tile to another tile's place, TurnOffTiles
// switches tiles off one after another. Both reseed the standard generator
// with their seed at each start unless the seed is 0xFFFFFFFF, so a seed
// gives the same order on every run. A start without a usable grid (see
// GridAction) leaves the order empty and the updates do nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "lark/actions/GridAction.h"

namespace lark {

// One tile of a shuffle: where it is now and where it goes, in cells.
struct ShuffleTileState {
    Vec2 current;
    Vec2 start;
    Size delta;
};

// What both share: the seed and the order of the tiles fixed at start.
class ShuffledTilesAction : public TiledGrid3DAction {
public:
    bool initWithDuration(float duration, const Size& gridSize, uint32_t seed);

    // Fisher-Yates from the last element down to the first, drawing one
    // number for each.
    void shuffle(uint32_t* array, uint32_t length);
    // Reseeds as the seed asks and shuffles the order of every tile.
    void startWithTarget(Node* target) override;

protected:
    uint32_t _seed = 0;
    uint32_t _tilesCount = 0;
    std::vector<uint32_t> _tilesOrder;
};

class ShuffleTiles : public ShuffledTilesAction {
public:
    static ShuffleTiles* create(float duration, const Size& gridSize, uint32_t seed);

    // The cells from a tile to the place the order gives it; zero for a
    // tile outside the order.
    Size getDelta(const Size& position) const;
    // The tile at its rest place moved by the state's offset in whole units.
    void placeTile(const Vec2& position, const ShuffleTileState& tile);

    ShuffleTiles* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    std::vector<ShuffleTileState> _tiles;
};

class TurnOffTiles : public ShuffledTilesAction {
public:
    static TurnOffTiles* create(float duration, const Size& gridSize);
    static TurnOffTiles* create(float duration, const Size& gridSize, uint32_t seed);

    void turnOnTile(const Vec2& position);
    void turnOffTile(const Vec2& position);

    TurnOffTiles* clone() const override;
    void update(float t) override;
};

}  // namespace lark
