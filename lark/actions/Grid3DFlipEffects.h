// The node turned over like a card through a 1 x 1 grid: FlipX3D about its
// vertical axis, FlipY3D about its horizontal one. At the end the node shows
// its mirror image.
#pragma once

#include "lark/actions/GridAction.h"

namespace lark {

class FlipX3D : public Grid3DAction {
public:
    static FlipX3D* create(float duration);

    bool initWithDuration(float duration);
    // False, with a log line, unless the size is exactly 1 x 1.
    virtual bool initWithSize(const Size& gridSize, float duration);

    FlipX3D* clone() const override;
    void update(float t) override;
};

class FlipY3D : public FlipX3D {
public:
    static FlipY3D* create(float duration);

    FlipY3D* clone() const override;
    void update(float t) override;
};

}  // namespace lark
