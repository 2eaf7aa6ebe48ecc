// The scissor test and box of the current GL context, in pixels of the
// bound frame buffer. Views turn design points into these pixels their own
// way (scale and viewport offset) and answer the engine's scissor calls
// through them. Main thread, with the context current.
#pragma once

#include "lark/base/math/Rect.h"

namespace lark {
namespace gl {

bool isScissorTestEnabled();
Rect getScissorBoxInPixels();
// Whole pixels, as GL takes them (fractions are dropped); a negative width
// or height, which GL would refuse, becomes 0, and so does a value that is
// not finite.
void setScissorBoxInPixels(float x, float y, float width, float height);

}  // namespace gl
}  // namespace lark
