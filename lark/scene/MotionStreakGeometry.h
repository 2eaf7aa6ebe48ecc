// The geometry of a motion streak: a polyline extruded into a triangle
// strip of a given width, and the line intersection that keeps the strip
// from twisting.
#pragma once

#include "lark/base/math/Vec2.h"

namespace lark {

// Writes vertices[2i] and vertices[2i + 1], one on each side of points[i] at
// stroke / 2, for i in offset .. offset + count - 1 (nothing when fewer than
// two points are involved), then swaps the pair of any segment whose sides
// would cross, from the segment before offset on.
void vertexLineToPolygon(const Vec2* points, float stroke, Vec2* vertices, unsigned int offset,
                         unsigned int count);

// Where line CD crosses line AB, as a fraction of |AB| from A, in *s. False
// when A = B, C = D or the lines are parallel.
bool vertexLineIntersect(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d, float* s);

}  // namespace lark
