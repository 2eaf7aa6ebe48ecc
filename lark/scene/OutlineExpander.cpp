/*
 * Scales a polygon to integers, offsets it by epsilon, intersects the grown shape with the clip
 * rect and scales one contour back to floats. expandOutline makes the range checks first, because
 * the casts to Clipper's integers depend on them, and then hands the path to expandChecked for the
 * two Clipper passes. Failures come back as an outcome in the result, with a std::exception from
 * Clipper reported like a value out of range.
 */
#include "lark/scene/OutlineExpander.h"

#include <cmath>
#include <exception>
#include <polyclipping/clipper.hpp>

namespace lark {
namespace {

constexpr double kScale = 10.0;
constexpr double kMiterLimit = 2.0;
constexpr double kArcTolerance = 0.25;
// Far inside Clipper's 62-bit range even after a mitre doubles the offset.
constexpr double kLargestCoordinate = 1e12;

bool fitsIntegerGeometry(double value) {
    return std::isfinite(value) && std::fabs(value) <= kLargestCoordinate;
}

bool toPath(const std::vector<Vec2>& points, ClipperLib::Path* path) {
    for (const Vec2& point : points) {
        const double x = point.x * kScale;
        const double y = point.y * kScale;
        // Checked before the cast, since converting a double the integer type cannot hold is
        // undefined. The cast drops the fraction: an x of 12.37 scales to 123.7, is stored as 123
        // and comes back as 12.3. On false the path keeps the points added so far, so it must not
        // be used.
        if (!fitsIntegerGeometry(x) || !fitsIntegerGeometry(y)) {
            return false;
        }
        path->emplace_back(ClipperLib::cInt(x), ClipperLib::cInt(y));
    }
    return true;
}

// The node returned belongs to the tree and is valid only as long as the tree is.
const ClipperLib::PolyNode* firstOuterContour(const ClipperLib::PolyTree& tree) {
    for (const ClipperLib::PolyNode* node = tree.GetFirst(); node != nullptr; node = node->GetNext()) {
        if (!node->IsHole()) {
            return node;
        }
    }
    return nullptr;
}

ExpandedOutline expandChecked(const std::vector<Vec2>& points, const ClipperLib::Path& path, double delta,
                              ClipperLib::cInt width, ClipperLib::cInt height) {
    ExpandedOutline result;
    ClipperLib::ClipperOffset offset(kMiterLimit, kArcTolerance);
    offset.AddPath(path, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    ClipperLib::PolyTree grown;
    offset.Execute(grown, delta);
    const ClipperLib::PolyNode* outer = firstOuterContour(grown);
    if (grown.Total() == 0 || outer == nullptr) {
        result.outcome = ExpandedOutline::Outcome::OffsetEmpty;
        result.points = points;
        return result;
    }

    ClipperLib::Clipper clipper;
    clipper.StrictlySimple(true);
    const ClipperLib::Path clipRect{{0, 0}, {width, 0}, {width, height}, {0, height}};
    // Contour holds the outer boundary alone, as holes are child nodes in the tree, so the
    // intersection works on a filled piece.
    clipper.AddPath(outer->Contour, ClipperLib::ptSubject, true);
    clipper.AddPath(clipRect, ClipperLib::ptClip, true);
    ClipperLib::PolyTree clipped;
    clipper.Execute(ClipperLib::ctIntersection, clipped, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    const ClipperLib::PolyNode* inside = firstOuterContour(clipped);
    if (inside == nullptr) {
        result.outcome = ExpandedOutline::Outcome::NoOuterContour;
        return result;
    }
    result.outcome = ExpandedOutline::Outcome::Expanded;
    for (const ClipperLib::IntPoint& point : inside->Contour) {
        result.points.emplace_back(float(double(point.X) / kScale), float(double(point.Y) / kScale));
    }
    return result;
}

}  // namespace

ExpandedOutline expandOutline(const std::vector<Vec2>& points, float epsilon, float clipWidth,
                              float clipHeight) {
    const double delta = double(epsilon) * kScale;
    const double width = double(clipWidth) * kScale;
    const double height = double(clipHeight) * kScale;
    ClipperLib::Path path;
    // delta is in scaled units like the path: an epsilon of 2.5 gives 25.
    if (!fitsIntegerGeometry(delta) || !fitsIntegerGeometry(width) || !fitsIntegerGeometry(height) ||
        !toPath(points, &path)) {
        return ExpandedOutline();
    }
    try {
        return expandChecked(points, path, delta, ClipperLib::cInt(width), ClipperLib::cInt(height));
    } catch (const std::exception&) {
        // Clipper reports coordinates it cannot hold by exception.
        return ExpandedOutline();
    }
}

}  // namespace lark
