// Triangulation of a simple outline by ear clipping.
//
// The outline may wind either way and may hold repeated, collinear or
// backtracking points; the triangles always wind counter-clockwise and cover
// the outline exactly. Points that add no area are dropped on the way. For an
// outline that crosses itself the result is still a set of triangles made of
// outline points (never a failure or a crash), but it need not match any
// fill rule.
#pragma once

#include <vector>

#include "lark/base/math/Vec2.h"

namespace lark {

// Three corners per triangle; empty when the outline encloses no area or
// holds a coordinate that is not finite.
std::vector<Vec2> triangulateOutline(const std::vector<Vec2>& outline);

}  // namespace lark
