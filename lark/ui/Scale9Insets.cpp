/*
 * Converts cap insets between a rectangle, four margins and a centre clipped to a trimmed texture.
 * The functions share no state, but their order matters: check that the rect is finite, normalise
 * it, then derive margins and centre from that same result.
 */
#include "lark/ui/Scale9Insets.h"

#include <algorithm>
#include <cmath>

namespace lark {
namespace ui {
namespace scale9_insets {

// Needed before normalise, whose greater-than tests are false for NaN and would let it through.
bool isFiniteRect(const Rect& rect) {
    return std::isfinite(rect.origin.x) && std::isfinite(rect.origin.y) && std::isfinite(rect.size.width) &&
           std::isfinite(rect.size.height);
}

Rect normalise(const Rect& capInsets, const Size& untrimmed) {
    Rect insets = capInsets;
    // For a 90 by 60 image the zero rect becomes origin (30, 20) and size 30 by 20.
    if (insets.equals(Rect::ZERO)) {
        const float third = 1.0f / 3.0f;
        insets.setRect(untrimmed.width * third, untrimmed.height * third, untrimmed.width * third,
                       untrimmed.height * third);
    }
    // Components are checked one at a time, not their sum: in a 100-wide image, x 80 with width 50
    // passes and gives a right margin of -30.
    if (insets.origin.x > untrimmed.width) {
        insets.origin.x = 0.0f;
    }
    if (insets.origin.y > untrimmed.height) {
        insets.origin.y = 0.0f;
    }
    if (insets.size.width > untrimmed.width) {
        insets.size.width = 1.0f;
    }
    if (insets.size.height > untrimmed.height) {
        insets.size.height = 1.0f;
    }
    return insets;
}

Margins marginsOf(const Rect& capInsets, const Size& untrimmed) {
    Margins margins;
    margins.left = capInsets.origin.x;
    margins.top = capInsets.origin.y;
    margins.right = untrimmed.width - capInsets.origin.x - capInsets.size.width;
    margins.bottom = untrimmed.height - capInsets.origin.y - capInsets.size.height;
    return margins;
}

Rect rectOf(const Margins& margins, const Size& untrimmed) {
    return Rect(margins.left, margins.top, untrimmed.width - margins.left - margins.right,
                untrimmed.height - margins.top - margins.bottom);
}

Rect trimmedCentre(const Rect& capInsets, const Size& untrimmed, const Size& trimmed, const Vec2& offset) {
    // The trim margins on the left and at the top: the offset counts y up,
    // the centre rect counts it down.
    const float x = capInsets.origin.x - ((untrimmed.width - trimmed.width) / 2.0f + offset.x);
    const float y = capInsets.origin.y - ((untrimmed.height - trimmed.height) / 2.0f - offset.y);
    const float width = std::max(trimmed.width, 0.0f);
    const float height = std::max(trimmed.height, 0.0f);
    const float x1 = std::min(std::max(x, 0.0f), width);
    const float y1 = std::min(std::max(y, 0.0f), height);
    // The far edges use the unclamped x and y, so clipping shortens the rect instead of shifting
    // it: x -5 with width 20 leaves 0 to 15.
    const float x2 = std::min(x + capInsets.size.width, width);
    const float y2 = std::min(y + capInsets.size.height, height);
    return Rect(x1, y1, std::max(x2 - x1, 0.0f), std::max(y2 - y1, 0.0f));
}

float ninePatchBorder(float contentScaleFactor) {
    // A factor of 2 gives half a point.
    return std::isfinite(contentScaleFactor) && contentScaleFactor > 0.0f ? 1.0f / contentScaleFactor : 1.0f;
}

}  // namespace scale9_insets
}  // namespace ui
}  // namespace lark
