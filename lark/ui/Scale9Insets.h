// The arithmetic of a nine-slice sprite's cap insets: how a cap-inset
// rectangle given in the untrimmed image becomes the four stored margins and
// the centre rectangle a sprite draws in its trimmed texture rect, and how
// the one-pixel marker border of a nine-patch image is cut away.
//
// Plain functions of their inputs, so the numbers can be checked without a
// texture or a GL context. Sizes are in points; rectangles count y from the
// top, as cap insets and centre rectangles do.
#pragma once

#include "lark/base/math/Rect.h"
#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"

namespace lark {
namespace ui {
namespace scale9_insets {

// The untrimmed image's margins around the stretchable centre.
struct Margins {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// All four components finite.
bool isFiniteRect(const Rect& rect);

// A zero rect stands for a third of the image on every side; an origin
// beyond the image restarts at 0 and a size beyond it becomes 1.
Rect normalise(const Rect& capInsets, const Size& untrimmed);

// The margins a (normalised) cap-inset rect leaves, and back.
Margins marginsOf(const Rect& capInsets, const Size& untrimmed);
Rect rectOf(const Margins& margins, const Size& untrimmed);

// The cap-inset rect moved into the trimmed texture rect of `trimmed` size,
// whose centre sits `offset` (y up) from the untrimmed image's centre, and
// clipped to it. A centre that falls outside the trimmed rect, or a rect
// whose size is negative, gives an empty centre at the nearest edge, never
// an inverted one.
Rect trimmedCentre(const Rect& capInsets, const Size& untrimmed, const Size& trimmed, const Vec2& offset);

// One pixel in points: the width of a nine-patch image's marker border. A
// content scale factor that is not a positive number counts as 1.
float ninePatchBorder(float contentScaleFactor);

}  // namespace scale9_insets
}  // namespace ui
}  // namespace lark
