// Tiled effects that split the node into strips sliding apart by the
// window's size in pixels: SplitRows (even rows to the left, odd to the
// right) and SplitCols (even columns down, odd up).
#pragma once

#include <cstdint>

#include "lark/actions/GridAction.h"

namespace lark {

// What both splits share: the window size taken at start and the slide.
class StripSplitAction : public TiledGrid3DAction {
public:
    // Takes the window size in pixels.
    void startWithTarget(Node* target) override;

protected:
    // Moves every strip of the single column (rows) or row (columns) from
    // its rest place by t times the window's width or height.
    void slideStrips(bool rows, float t);

    Size _winSize;
};

class SplitRows : public StripSplitAction {
public:
    // A grid of one column and `rows` rows.
    static SplitRows* create(float duration, uint32_t rows);
    bool initWithDuration(float duration, uint32_t rows);

    SplitRows* clone() const override;
    void update(float t) override;

private:
    uint32_t _rows = 0;
};

class SplitCols : public StripSplitAction {
public:
    // A grid of `columns` columns and one row.
    static SplitCols* create(float duration, uint32_t columns);
    bool initWithDuration(float duration, uint32_t columns);

    SplitCols* clone() const override;
    void update(float t) override;

private:
    uint32_t _columns = 0;
};

}  // namespace lark
