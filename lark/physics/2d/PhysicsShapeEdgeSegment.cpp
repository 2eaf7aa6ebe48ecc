/*
 * Makes one Chipmunk segment with the border as its radius and moves its two ends when the scale
 * changes. The unscaled points are kept and setScale works from them, so a new scale replaces the
 * last one instead of multiplying it.
 */
#include "lark/physics/2d/PhysicsShapeEdgeSegment.h"

#include <chipmunk/chipmunk.h>
#include <chipmunk/chipmunk_unsafe.h>

#include <cmath>
#include <new>

#include "lark/base/Log.h"
#include "lark/physics/2d/ChipmunkConversions.h"

namespace lark {

PhysicsShapeEdgeSegment* PhysicsShapeEdgeSegment::create(const Vec2& a, const Vec2& b, float border) {
    auto* shape = new (std::nothrow) PhysicsShapeEdgeSegment();
    if (shape == nullptr) {
        return nullptr;
    }
    if (!shape->init(a, b, border)) {
        shape->release();
        return nullptr;
    }
    shape->autorelease();
    return shape;
}

PhysicsShapeEdgeSegment::PhysicsShapeEdgeSegment() : PhysicsShape(Type::EDGE_SEGMENT), _border(0.0f) {}

bool PhysicsShapeEdgeSegment::init(const Vec2& a, const Vec2& b, float border) {
    // A border of 0 passes and gives a segment without thickness.
    if (!isFinite(a) || !isFinite(b) || !std::isfinite(border) || border < 0.0f) {
        log("PhysicsShapeEdgeSegment::create: invalid points or border %g", static_cast<double>(border));
        return false;
    }
    cpShape* shape = cpSegmentShapeNew(nullptr, toChipmunk(a), toChipmunk(b), border);
    if (shape == nullptr) {
        return false;
    }
    _a = a;
    _b = b;
    _border = border;
    // Until this call nothing owns the new shape, so no early return may come between making and
    // adopting it.
    adoptChipmunkShape(shape);
    return true;
}

void PhysicsShapeEdgeSegment::setScale(float scaleX, float scaleY) {
    if (!isUsableScale(scaleX, scaleY)) {
        return;
    }
    // Both ends scale about the body's origin: (10, 0) and (20, 5) at scale (2, 3) become (20, 0)
    // and (40, 15).
    const cpVect a = cpv(static_cast<cpFloat>(_a.x) * scaleX, static_cast<cpFloat>(_a.y) * scaleY);
    const cpVect b = cpv(static_cast<cpFloat>(_b.x) * scaleX, static_cast<cpFloat>(_b.y) * scaleY);
    for (cpShape* shape : _chipmunkShapes) {
        cpSegmentShapeSetEndpoints(shape, a, b);
    }
    reindexStatic();
}

}  // namespace lark
