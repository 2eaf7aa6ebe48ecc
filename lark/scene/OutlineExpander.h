// OutlineExpander: grows a simplified outline outward by epsilon (mitred
// corners) and cuts it to the rect it was traced in, with Clipper.
//
// Clipper works on integers: points are scaled by 10 and truncated, so the
// result is exact to a tenth of a point. Only the first outer contour of each
// step is kept (an outline is one piece; holes are not drawn around).
#pragma once

#include <vector>

#include "lark/base/math/Vec2.h"

namespace lark {

struct ExpandedOutline {
    enum class Outcome {
        Expanded,
        // The offset gave nothing: `points` are the input, unchanged.
        OffsetEmpty,
        // The grown outline misses the clip rect (or is degenerate): no points.
        NoOuterContour,
        // A coordinate or epsilon not finite or beyond what the integer
        // geometry holds, or Clipper refused the input: no points.
        OutOfRange,
    };

    Outcome outcome = Outcome::OutOfRange;
    std::vector<Vec2> points;
};

// clipWidth and clipHeight in points: the clip rect is (0, 0) to there.
ExpandedOutline expandOutline(const std::vector<Vec2>& points, float epsilon, float clipWidth,
                              float clipHeight);

}  // namespace lark
