/*
 * Turns a list of points into a convex polygon and rebuilds it for each scale. init moves the
 * points by the offset and reduces them to their hull, which goes both to Chipmunk and into
 * _points; setScale starts from _points again, so earlier scales leave no trace. Points inside the
 * hull are dropped, so a concave outline comes out filled in.
 */
#include "lark/physics/2d/PhysicsShapePolygon.h"

#include <chipmunk/chipmunk.h>
#include <chipmunk/chipmunk_unsafe.h>

#include <new>

#include "lark/base/Log.h"
#include "lark/physics/2d/ChipmunkConversions.h"

namespace lark {

PhysicsShapePolygon* PhysicsShapePolygon::create(const Vec2* points, int count, const Vec2& offset) {
    auto* shape = new (std::nothrow) PhysicsShapePolygon();
    if (shape == nullptr) {
        return nullptr;
    }
    if (!shape->init(points, count, offset)) {
        shape->release();
        return nullptr;
    }
    shape->autorelease();
    return shape;
}

// A 10 by 4 box has corners from (-5, -2) to (5, 2) before the offset. A width or height of 0
// makes create return null, as the hull has no area.
PhysicsShapePolygon* PhysicsShapePolygon::createBox(const Size& size, const Vec2& offset) {
    const float halfWidth = size.width * 0.5f;
    const float halfHeight = size.height * 0.5f;
    const Vec2 corners[4] = {Vec2(-halfWidth, -halfHeight), Vec2(halfWidth, -halfHeight),
                             Vec2(halfWidth, halfHeight), Vec2(-halfWidth, halfHeight)};
    return create(corners, 4, offset);
}

PhysicsShapePolygon::PhysicsShapePolygon() : PhysicsShape(Type::POLYGON) {}

bool PhysicsShapePolygon::init(const Vec2* points, int count, const Vec2& offset) {
    if (points == nullptr || count < 3) {
        log("PhysicsShapePolygon::create: a polygon needs at least 3 points, got %d", count);
        return false;
    }
    std::vector<cpVect> vertices(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (!isFinite(points[i]) || !isFinite(offset)) {
            log("PhysicsShapePolygon::create: point %d is not finite", i);
            return false;
        }
        vertices[static_cast<std::size_t>(i)] = toChipmunk(points[i] + offset);
    }
    // The hull overwrites its own input and may be shorter: the corners of a square from (0, 0) to
    // (2, 2) plus the point (1, 1) go in as five and come out as four. Only the first hullCount
    // entries count from here on.
    const int hullCount = cpConvexHull(count, vertices.data(), vertices.data(), nullptr, 0.0);
    // Points that all lie on one line end here.
    if (hullCount < 3 || cpAreaForPoly(hullCount, vertices.data(), 0.0) <= 0.0) {
        log("PhysicsShapePolygon::create: the points enclose no area");
        return false;
    }
    // The raw variant takes the vertices as they are, which is right because they already form a
    // hull.
    cpShape* shape = cpPolyShapeNewRaw(nullptr, hullCount, vertices.data(), 0.0);
    if (shape == nullptr) {
        return false;
    }
    _points.reserve(static_cast<std::size_t>(hullCount));
    for (int i = 0; i < hullCount; ++i) {
        _points.push_back(fromChipmunk(vertices[static_cast<std::size_t>(i)]));
    }
    adoptChipmunkShape(shape);
    return true;
}

void PhysicsShapePolygon::setScale(float scaleX, float scaleY) {
    if (!isUsableScale(scaleX, scaleY)) {
        return;
    }
    std::vector<cpVect> vertices;
    vertices.reserve(_points.size());
    for (const Vec2& point : _points) {
        vertices.push_back(
            cpv(static_cast<cpFloat>(point.x) * scaleX, static_cast<cpFloat>(point.y) * scaleY));
    }
    for (cpShape* shape : _chipmunkShapes) {
        // Builds the hull again: a negative factor turns the winding over.
        cpPolyShapeSetVerts(shape, static_cast<int>(vertices.size()), vertices.data(), cpTransformIdentity);
    }
    reindexStatic();
}

}  // namespace lark
