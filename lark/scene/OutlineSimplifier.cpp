/*
 * Thins a polyline by repeatedly splitting it at the point farthest from the current chord, then
 * optionally merges the two ends of a closed outline. simplifyPolyline works on index spans and
 * marks survivors in a flag array, so the order in which spans are handled does not affect the
 * order of the output. simplifyOutline runs it first and adjusts only the ends of its result.
 */
#include "lark/scene/OutlineSimplifier.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace lark {
namespace {

// Distance of p from the line through first and last.
double distanceFromLine(const Vec2& p, const Vec2& first, const Vec2& last) {
    // A vertical chord has no slope; the formula below would divide by zero.
    if (first.x == last.x) {
        return std::fabs(double(p.x) - first.x);
    }
    if (first.y == last.y) {
        return std::fabs(double(p.y) - first.y);
    }
    // For a chord from (0, 0) to (4, 4) and p = (0, 2), slope is 1 and intercept 0, giving 2 /
    // sqrt(2), about 1.41.
    const double slope = (double(last.y) - first.y) / (double(last.x) - first.x);
    const double intercept = first.y - first.x * slope;
    return std::fabs(slope * p.x - p.y + intercept) / std::sqrt(slope * slope + 1.0);
}

}  // namespace

std::vector<Vec2> simplifyPolyline(const std::vector<Vec2>& points, float epsilon) {
    if (points.size() < 3) {
        return points;
    }
    std::vector<bool> keep(points.size(), false);
    keep.front() = true;
    keep.back() = true;
    std::vector<std::pair<size_t, size_t>> spans{{0, points.size() - 1}};
    while (!spans.empty()) {
        const auto [first, last] = spans.back();
        spans.pop_back();
        if (last - first < 2) {
            continue;
        }
        size_t farthest = first + 1;
        double farthestDistance = -1.0;
        for (size_t i = first + 1; i < last; ++i) {
            const double distance = distanceFromLine(points[i], points[first], points[last]);
            if (distance > farthestDistance) {
                farthest = i;
                farthestDistance = distance;
            }
        }
        // The split index lies strictly inside the span, so both halves are shorter and the loop
        // ends. If even the farthest point is within epsilon, the whole interior stays unmarked.
        if (farthestDistance > epsilon) {
            keep[farthest] = true;
            spans.emplace_back(first, farthest);
            spans.emplace_back(farthest, last);
        }
    }
    std::vector<Vec2> result;
    for (size_t i = 0; i < points.size(); ++i) {
        if (keep[i]) {
            result.push_back(points[i]);
        }
    }
    return result;
}

std::vector<Vec2> simplifyOutline(const std::vector<Vec2>& points, float epsilon) {
    std::vector<Vec2> result = simplifyPolyline(points, epsilon);
    if (result.size() >= 2) {
        const Vec2 first = result.front();
        const Vec2 last = result.back();
        // With epsilon 4, ends (0, 0) and (0, 1) are 1 apart, under the limit of 2, so the first
        // becomes (0, 1) and the last is removed.
        if (last.y > first.y && (last - first).length() < epsilon / 2.0f) {
            result.front().y = last.y;
            result.pop_back();
        }
    }
    return result;
}

}  // namespace lark
