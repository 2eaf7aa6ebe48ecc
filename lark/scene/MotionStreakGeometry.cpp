/*
 * Turns a polyline into pairs of side vertices and then puts each pair in an order that keeps the
 * strip flat. The first loop picks a sideways direction per point without caring which side comes
 * first; the second compares neighbouring pairs and swaps where needed, using vertexLineIntersect
 * as its test.
 */
#include "lark/scene/MotionStreakGeometry.h"

#include <cmath>
#include <utility>

namespace lark {

namespace {

// Below this angle between the two neighbours the corner is sharp: the
// sides follow the bisector's normal. Below the second it is blunt: they
// follow the bisector itself. Beyond, the line runs nearly straight.
constexpr float kSharpCorner = 1.2217305f;  // 70 degrees
constexpr float kBluntCorner = 2.9670596f;  // 170 degrees

// A quarter turn counter-clockwise: (1, 0) becomes (0, 1). The length is kept.
Vec2 perpendicular(const Vec2& v) {
    return Vec2(-v.y, v.x);
}

}  // namespace

void vertexLineToPolygon(const Vec2* points, float stroke, Vec2* vertices, unsigned int offset,
                         unsigned int count) {
    const unsigned int n = offset + count;
    if (n <= 1) {
        return;
    }
    const float half = stroke * 0.5f;
    for (unsigned int i = offset; i < n; ++i) {
        Vec2 perp;
        // An end point has one neighbour, so its only segment sets the direction. For (0, 0) to
        // (10, 0) and a stroke of 4, the first pair is (0, -2) and (0, 2).
        if (i == 0) {
            perp = perpendicular((points[0] - points[1]).getNormalized());
        } else if (i == n - 1) {
            perp = perpendicular((points[i - 1] - points[i]).getNormalized());
        } else {
            const Vec2 a = (points[i + 1] - points[i]).getNormalized();
            const Vec2 b = (points[i - 1] - points[i]).getNormalized();
            // Measured between the directions to the two neighbours: near 180 degrees the line
            // runs straight on, near 0 it folds back.
            const float angle = std::acos(a.dot(b));
            if (angle < kSharpCorner) {
                perp = perpendicular(((a + b) / 2.0f).getNormalized());
            } else if (angle < kBluntCorner) {
                perp = ((a + b) / 2.0f).getNormalized();
            } else {
                // The bisector of a nearly straight corner is close to zero length, so the line
                // from neighbour to neighbour is used instead.
                perp = perpendicular((points[i + 1] - points[i - 1]).getNormalized());
            }
        }
        vertices[2 * i] = points[i] + perp * half;
        vertices[2 * i + 1] = points[i] - perp * half;
    }

    // Starts one pair early so that a newly added pair is matched against the one before it. Going
    // forward matters, as each swapped pair becomes the reference for the next.
    for (unsigned int i = offset == 0 ? 0 : offset - 1; i + 1 < n; ++i) {
        const Vec2& p1 = vertices[2 * i];
        const Vec2& p2 = vertices[2 * i + 1];
        const Vec2& p3 = vertices[2 * i + 2];
        const Vec2& p4 = vertices[2 * i + 3];
        float s = 0.0f;
        // In a flat quad the diagonals p1-p4 and p2-p3 cross, as at s = 0.5 in a rectangle. No
        // crossing within p1-p4 means the second pair is reversed.
        const bool fixVertex = !vertexLineIntersect(p1, p4, p2, p3, &s) || s < 0.0f || s > 1.0f;
        if (fixVertex) {
            std::swap(vertices[2 * i + 2], vertices[2 * i + 3]);
        }
    }
}

bool vertexLineIntersect(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d, float* s) {
    // Also keeps the length below from being zero, as it is a divisor.
    if ((a.x == b.x && a.y == b.y) || (c.x == d.x && c.y == d.y)) {
        return false;
    }
    // A at the origin, AB along the positive x axis.
    const float bx = b.x - a.x;
    const float by = b.y - a.y;
    float cx = c.x - a.x;
    float cy = c.y - a.y;
    float dx = d.x - a.x;
    float dy = d.y - a.y;
    const float length = std::sqrt(bx * bx + by * by);
    const float cosine = bx / length;
    const float sine = by / length;
    float rotated = cx * cosine + cy * sine;
    cy = cy * cosine - cx * sine;
    cx = rotated;
    rotated = dx * cosine + dy * sine;
    dy = dy * cosine - dx * sine;
    dx = rotated;
    // Equal heights over AB mean parallel lines, and the division below would be by zero. For A
    // (0, 0), B (10, 0), C (4, 3), D (4, -1) the heights are 3 and -1, and s is 0.4.
    if (cy == dy) {
        return false;
    }
    *s = (dx + (cx - dx) * dy / (dy - cy)) / length;
    return true;
}

}  // namespace lark
