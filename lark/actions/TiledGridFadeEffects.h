// Tiled effects that fade the node out tile by tile in a sweep: from the
// bottom-left towards the top-right (FadeOutTRTiles), the other way
// (FadeOutBLTiles), upwards (FadeOutUpTiles) or downwards
// (FadeOutDownTiles). Each tile is on, shrunk towards its centre, or off,
// as testFunc rates it for the time.
#pragma once

#include "lark/actions/GridAction.h"

namespace lark {

class FadeOutTRTiles : public TiledGrid3DAction {
public:
    static FadeOutTRTiles* create(float duration, const Size& gridSize);

    // 0: off; below 1: shrunk by that much; 1 and more: on.
    virtual float testFunc(const Size& position, float time);
    virtual void transformTile(const Vec2& position, float distance);

    void turnOnTile(const Vec2& position);
    // Collapses the tile to a point at the origin.
    void turnOffTile(const Vec2& position);

    FadeOutTRTiles* clone() const override;
    void update(float t) override;
};

class FadeOutBLTiles : public FadeOutTRTiles {
public:
    static FadeOutBLTiles* create(float duration, const Size& gridSize);

    float testFunc(const Size& position, float time) override;
    FadeOutBLTiles* clone() const override;
};

class FadeOutUpTiles : public FadeOutTRTiles {
public:
    static FadeOutUpTiles* create(float duration, const Size& gridSize);

    float testFunc(const Size& position, float time) override;
    // Shrinks vertically only.
    void transformTile(const Vec2& position, float distance) override;
    FadeOutUpTiles* clone() const override;
};

class FadeOutDownTiles : public FadeOutUpTiles {
public:
    static FadeOutDownTiles* create(float duration, const Size& gridSize);

    float testFunc(const Size& position, float time) override;
    FadeOutDownTiles* clone() const override;
};

}  // namespace lark
