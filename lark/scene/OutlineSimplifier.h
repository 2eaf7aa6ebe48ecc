// Simplification of a traced outline with Ramer-Douglas-Peucker: points no
// farther than epsilon from the chord they would be cut by are dropped.
//
// The walk keeps its own stack, so an outline of any length simplifies
// without deep recursion.
#pragma once

#include <vector>

#include "lark/base/math/Vec2.h"

namespace lark {

// The first and last points always stay; fewer than 3 points come back as
// they are.
std::vector<Vec2> simplifyPolyline(const std::vector<Vec2>& points, float epsilon);

// simplifyPolyline, then the ends of the closed outline joined: when the last
// point lies above the first and closer to it than epsilon / 2, the first
// point takes its height and the last one goes.
std::vector<Vec2> simplifyOutline(const std::vector<Vec2>& points, float epsilon);

}  // namespace lark
