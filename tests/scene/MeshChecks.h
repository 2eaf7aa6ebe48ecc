// Checks shared by the polygon tests: areas, point-in-outline and
// point-in-mesh tests written independently of the code under test.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "lark/base/math/Vec2.h"

namespace lark {
namespace test {

inline double signedTriangleArea(const Vec2& a, const Vec2& b, const Vec2& c) {
    return ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x)) / 2.0;
}

// Shoelace area, positive for a counter-clockwise outline.
inline double outlineArea(const std::vector<Vec2>& outline) {
    double twice = 0.0;
    for (size_t i = 0; i < outline.size(); ++i) {
        const Vec2& a = outline[i];
        const Vec2& b = outline[(i + 1) % outline.size()];
        twice += double(a.x) * b.y - double(b.x) * a.y;
    }
    return twice / 2.0;
}

// Even-odd crossing test; points on the outline may go either way.
inline bool insideOutline(const std::vector<Vec2>& outline, const Vec2& p) {
    bool inside = false;
    for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        const Vec2& a = outline[i];
        const Vec2& b = outline[j];
        if ((a.y > p.y) != (b.y > p.y)) {
            const double x = a.x + (double(p.y) - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y);
            if (p.x < x) {
                inside = !inside;
            }
        }
    }
    return inside;
}

// Inside or on one of the triangles (three corners each, either winding).
inline bool insideTriangles(const std::vector<Vec2>& corners, const Vec2& p) {
    for (size_t i = 0; i + 2 < corners.size(); i += 3) {
        const double d1 = signedTriangleArea(corners[i], corners[i + 1], p);
        const double d2 = signedTriangleArea(corners[i + 1], corners[i + 2], p);
        const double d3 = signedTriangleArea(corners[i + 2], corners[i], p);
        const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
        const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
        if (!(negative && positive)) {
            return true;
        }
    }
    return false;
}

}  // namespace test
}  // namespace lark
