// primitiveDraw: immediate-mode polygon outlines in one shared colour
// (opaque white) with the "ShaderPosition_uColor" program, for debug
// drawing that does not go through the render queue (the armature's).
// Needs a current GL context. Main thread only.
#pragma once

#include <cstdint>

#include "lark/base/math/Vec2.h"

namespace lark {
namespace primitiveDraw {

// Fetches and retains the program on first use.
void lazyInit();
// Releases the program; the next draw fetches it again. The director calls
// this when it purges its caches.
void freeShader();
// Draws at once: GL_LINE_LOOP when closed, GL_LINE_STRIP when open, under
// the director's current model-view matrix.
void drawPoly(const Vec2* points, uint32_t numberOfPoints, bool closePolygon);

}  // namespace primitiveDraw
}  // namespace lark
