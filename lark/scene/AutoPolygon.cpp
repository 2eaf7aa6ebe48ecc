/*
 * Turns the solid part of an image into a textured triangle mesh. The constructor decodes the
 * image and keeps a pointer to its pixels only if they are in the expected format;
 * generateTriangles then traces an outline, reduces its points, expands it, cuts it into indexed
 * triangles and adds texture coordinates. Rects passed between the stages are in bitmap pixels,
 * while points are in pixels divided by the scale factor. Fewer than three points at one stage
 * make the later stages log and return nothing.
 */
#include "lark/scene/AutoPolygon.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/Image.h"
#include "lark/scene/Director.h"
#include "lark/scene/OutlineExpander.h"
#include "lark/scene/OutlineSimplifier.h"
#include "lark/scene/OutlineTracer.h"
#include "lark/scene/PolygonTriangulator.h"

namespace lark {
namespace {

// An unsigned short index reaches 65535, so indices 0 to 65535 address 65536 vertices. The cast to
// size_t comes before the addition.
constexpr size_t kMaxIndexedVertices = size_t(std::numeric_limits<unsigned short>::max()) + 1;

// The scale factor divides every traced coordinate: only a positive, finite
// one keeps them finite.
float usableScaleFactor(float scaleFactor) {
    if (std::isfinite(scaleFactor) && scaleFactor > 0.0f) {
        return scaleFactor;
    }
    log("AutoPolygon: content scale factor %f unusable, using 1", double(scaleFactor));
    return 1.0f;
}

}  // namespace

// Reads the content scale factor once, so a later change in the director does not affect this
// object. A failed decode or an unsuitable format does not throw: it logs and leaves the pixel
// fields unset.
AutoPolygon::AutoPolygon(const std::string& filename)
    : _image(new Image()),
      _filename(filename),
      _scaleFactor(usableScaleFactor(Director::getInstance()->getContentScaleFactor())) {
    if (!_image->initWithImageFile(filename)) {
        log("AutoPolygon: cannot decode image %s; its polygons are empty", printableName(filename).c_str());
        return;
    }
    const int width = _image->getWidth();
    const int height = _image->getHeight();
    const bool rgba8888 = _image->getRenderFormat() == PixelFormat::RGBA8888 && !_image->isCompressed();
    // The tests run left to right, so width is known to be positive before it divides. Dividing
    // the length avoids a width * height * 4 that could overflow: for 100 x 50 pixels, 19999 bytes
    // give 4999 pixels and 49 full rows, which is too few.
    if (!rgba8888 || width <= 0 || height <= 0 || _image->getData() == nullptr ||
        _image->getDataLen() / 4 / width < height) {
        log("AutoPolygon: %s has pixel format %d, not RGBA8888 (4 bytes, alpha last); its polygons are "
            "empty",
            printableName(filename).c_str(), int(_image->getRenderFormat()));
        return;
    }
    // Points into the image's own buffer, so _image has to be kept until the destructor.
    _data = _image->getData();
    _width = uint32_t(width);
    _height = uint32_t(height);
}

AutoPolygon::~AutoPolygon() {
    _image->release();
}

// Decodes the file anew on each call; for several rects of one image, a single AutoPolygon decodes
// it once.
PolygonInfo AutoPolygon::generatePolygon(const std::string& filename, const Rect& rect, float epsilon,
                                         float threshold) {
    AutoPolygon polygon(filename);
    return polygon.generateTriangles(rect, epsilon, threshold);
}

PolygonInfo AutoPolygon::generateTriangles(const Rect& rect, float epsilon, float threshold) {
    PolygonInfo info;
    info.setFilename(_filename);
    if (!hasPixels()) {
        log("AutoPolygon::generateTriangles: no RGBA8888 pixels for %s; empty polygon",
            printableName(_filename).c_str());
        return info;
    }
    // From here on the stages use the pixel rect, not the caller's; the same one must reach
    // calculateUV, or the texture would be shifted against the mesh.
    const Rect realRect = getRealRect(rect);
    std::vector<Vec2> points = trace(realRect, threshold);
    points = reduce(points, realRect, epsilon);
    points = expand(points, realRect, epsilon);
    const TrianglesCommand::Triangles triangles = triangulate(points);
    // Writes through the vertex pointer before setTriangles is called, so the info is given
    // finished vertices.
    calculateUV(realRect, triangles.verts, triangles.vertCount);
    info.setTriangles(triangles);
    info.setRect(realRect);
    return info;
}

// Converts the caller's rect to bitmap pixels, with Rect::ZERO standing for the whole image. At
// scale factor 2, (10, 5, 20, 30) becomes (20, 10, 40, 60) before it is clamped.
Rect AutoPolygon::getRealRect(const Rect& rect) {
    Rect real(0.0f, 0.0f, float(_width), float(_height));
    if (!rect.equals(Rect::ZERO)) {
        real = Rect(rect.origin.x * _scaleFactor, rect.origin.y * _scaleFactor,
                    rect.size.width * _scaleFactor, rect.size.height * _scaleFactor);
    }
    return OutlineTracer(_data, _width, _height, _scaleFactor).clampToBitmap(real);
}

std::vector<Vec2> AutoPolygon::trace(const Rect& rect, float threshold) {
    if (!hasPixels()) {
        log("AutoPolygon::trace: no RGBA8888 pixels for %s", printableName(_filename).c_str());
        return {};
    }
    OutlineTracer::Result traced = OutlineTracer(_data, _width, _height, _scaleFactor).trace(rect, threshold);
    // The outcome only selects the log line; the tracer's points are returned in each case.
    switch (traced.outcome) {
        case OutlineTracer::Outcome::Traced:
            break;
        case OutlineTracer::Outcome::NoSolidPixel:
            log("AutoPolygon::trace: no pixel of %s in rect (%g, %g, %g, %g) has alpha above %g; empty "
                "polygon",
                printableName(_filename).c_str(), double(rect.origin.x), double(rect.origin.y),
                double(rect.size.width), double(rect.size.height), double(threshold));
            break;
        case OutlineTracer::Outcome::NoStartingSquare:
            log("AutoPolygon::trace: the solid pixels of %s lie only on the rect's last row or column; "
                "the outline is the rect",
                printableName(_filename).c_str());
            break;
        case OutlineTracer::Outcome::Unclosed:
            log("AutoPolygon::trace: the outline of %s did not close; the outline is the rect",
                printableName(_filename).c_str());
            break;
    }
    // The points are a member of a local, which a plain return would copy, hence the explicit
    // move.
    return std::move(traced.points);
}

// Simplifies outlines of nine points or more. Three to eight points come back unchanged, and fewer
// than three give an empty result because they enclose no area.
std::vector<Vec2> AutoPolygon::reduce(const std::vector<Vec2>& points, const Rect& rect, float epsilon) {
    if (points.size() < 3) {
        log("AUTOPOLYGON: cannot reduce points for %s that has less than 3 points in input, e: %f",
            printableName(_filename).c_str(), double(epsilon));
        return {};
    }
    if (points.size() < 9) {
        log("AUTOPOLYGON: cannot reduce points for %s e: %f", printableName(_filename).c_str(),
            double(epsilon));
        return points;
    }
    // Limits the tolerance to half the shorter side, in the same units as the points: a rect of
    // 100 x 60 pixels at scale factor 2 allows 60 / 2 * 0.5 = 15, so an epsilon of 20 is cut to 15
    // and one of -3 is raised to 0.
    const float maxEpsilon = std::min(rect.size.width, rect.size.height) / _scaleFactor * 0.5f;
    // Ordering the bounds keeps low <= high even if a caller's rect has a negative side.
    const float low = std::min(0.0f, maxEpsilon);
    const float high = std::max(0.0f, maxEpsilon);
    // fmax/fmin take the number over a NaN: a NaN epsilon simplifies nothing.
    const float clamped = std::fmin(std::fmax(epsilon, low), high);
    return simplifyOutline(points, clamped);
}

// Grows the outline by epsilon as given, without the limit that reduce applies. The rect's size is
// divided by the scale factor to match the points.
std::vector<Vec2> AutoPolygon::expand(const std::vector<Vec2>& points, const Rect& rect, float epsilon) {
    if (points.size() < 3) {
        log("AUTOPOLYGON: cannot expand points for %s with less than 3 points, e: %f",
            printableName(_filename).c_str(), double(epsilon));
        return {};
    }
    ExpandedOutline expanded =
        expandOutline(points, epsilon, rect.size.width / _scaleFactor, rect.size.height / _scaleFactor);
    switch (expanded.outcome) {
        case ExpandedOutline::Outcome::Expanded:
            break;
        case ExpandedOutline::Outcome::OffsetEmpty:
            log("AUTOPOLYGON: Clipper failed to expand the points");
            break;
        case ExpandedOutline::Outcome::NoOuterContour:
            log("AutoPolygon::expand: the grown outline of %s has no part inside the rect; empty polygon",
                printableName(_filename).c_str());
            break;
        case ExpandedOutline::Outcome::OutOfRange:
            log("AutoPolygon::expand: a point of %s or epsilon %f is out of range; empty polygon",
                printableName(_filename).c_str(), double(epsilon));
            break;
    }
    return std::move(expanded.points);
}

// Builds an indexed mesh in which triangles share vertices. A square cut into two triangles
// arrives as 6 corners and leaves as 4 vertices and 6 indices. The returned arrays come from new[]
// and pass to the caller.
TrianglesCommand::Triangles AutoPolygon::triangulate(const std::vector<Vec2>& points) {
    if (points.size() < 3) {
        log("AUTOPOLYGON: cannot triangulate %s with less than 3 points", printableName(_filename).c_str());
        return {};
    }
    const std::vector<Vec2> corners = triangulateOutline(points);
    if (corners.empty()) {
        log("AutoPolygon::triangulate: the outline of %s encloses no area; empty polygon",
            printableName(_filename).c_str());
        return {};
    }
    std::vector<V3F_C4B_T2F> vertices;
    std::vector<unsigned short> indices;
    // Corners are matched by exact coordinates, so two that differ even slightly become separate
    // vertices.
    std::map<std::pair<float, float>, unsigned short> indexByPosition;
    for (const Vec2& corner : corners) {
        const auto found = indexByPosition.find({corner.x, corner.y});
        if (found != indexByPosition.end()) {
            indices.push_back(found->second);
            continue;
        }
        // Tested only when a new vertex is needed, so a full mesh can still reuse its vertices.
        // Without it, the cast below would wrap index 65536 to 0 and join triangles to the wrong
        // corner.
        if (vertices.size() == kMaxIndexedVertices) {
            log("AutoPolygon::triangulate: the mesh of %s needs more than %zu vertices; empty polygon",
                printableName(_filename).c_str(), kMaxIndexedVertices);
            return {};
        }
        const auto index = static_cast<unsigned short>(vertices.size());
        indexByPosition.emplace(std::make_pair(corner.x, corner.y), index);
        vertices.push_back({Vec3(corner.x, corner.y, 0.0f), Color4B::WHITE, Tex2F()});
        indices.push_back(index);
    }
    // Allocated only after the last early return, so a refused mesh leaves no arrays behind.
    TrianglesCommand::Triangles triangles;
    triangles.verts = new V3F_C4B_T2F[vertices.size()];
    triangles.indices = new unsigned short[indices.size()];
    std::copy(vertices.begin(), vertices.end(), triangles.verts);
    std::copy(indices.begin(), indices.end(), triangles.indices);
    triangles.vertCount = int32_t(vertices.size());
    triangles.indexCount = int32_t(indices.size());
    return triangles;
}

// Maps mesh positions back to bitmap pixels and divides by the bitmap size. Position y grows
// upwards from the rect's lower edge while v grows downwards, hence the subtraction. With a 100 x
// 200 bitmap, rect (20, 40, 60, 80) and scale factor 2, position (10, 30) gives u = (20 + 20) /
// 100 = 0.4 and v = (40 + 80 - 60) / 200 = 0.3.
void AutoPolygon::calculateUV(const Rect& rect, V3F_C4B_T2F* verts, int32_t count) {
    if (verts == nullptr || _width == 0 || _height == 0) {
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        const Vec3& position = verts[i].vertices;
        verts[i].texCoords.u = (position.x * _scaleFactor + rect.origin.x) / float(_width);
        verts[i].texCoords.v =
            (rect.origin.y + rect.size.height - position.y * _scaleFactor) / float(_height);
    }
}

}  // namespace lark
