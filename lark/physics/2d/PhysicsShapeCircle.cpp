/*
 * Makes one Chipmunk circle from a checked radius and offset and resizes it in place when the
 * scale changes. _radius and _offset keep the values at scale 1, so repeated calls of setScale do
 * not add up.
 */
#include "lark/physics/2d/PhysicsShapeCircle.h"

#include <chipmunk/chipmunk.h>
#include <chipmunk/chipmunk_unsafe.h>

#include <cmath>
#include <new>

#include "lark/base/Log.h"
#include "lark/physics/2d/ChipmunkConversions.h"

namespace lark {

PhysicsShapeCircle* PhysicsShapeCircle::create(float radius, const Vec2& offset) {
    auto* shape = new (std::nothrow) PhysicsShapeCircle();
    if (shape == nullptr) {
        return nullptr;
    }
    if (!shape->init(radius, offset)) {
        shape->release();
        return nullptr;
    }
    // The caller gets no reference of its own and must retain the shape, or give it to a body, to
    // keep it.
    shape->autorelease();
    return shape;
}

PhysicsShapeCircle::PhysicsShapeCircle() : PhysicsShape(Type::CIRCLE), _radius(0.0f) {}

bool PhysicsShapeCircle::init(float radius, const Vec2& offset) {
    if (!std::isfinite(radius) || radius <= 0.0f || !isFinite(offset)) {
        log("PhysicsShapeCircle::create: invalid radius %g or offset", static_cast<double>(radius));
        return false;
    }
    cpShape* shape = cpCircleShapeNew(nullptr, radius, toChipmunk(offset));
    if (shape == nullptr) {
        return false;
    }
    _radius = radius;
    _offset = offset;
    adoptChipmunkShape(shape);
    return true;
}

void PhysicsShapeCircle::setScale(float scaleX, float scaleY) {
    if (!isUsableScale(scaleX, scaleY)) {
        return;
    }
    // Absolute values keep mirroring from shrinking the circle: radius 5 at scale (2, -4) gets
    // factor 3 and becomes 15. The offset keeps the signs, so (1, 1) moves to (2, -4).
    const float factor = (std::fabs(scaleX) + std::fabs(scaleY)) * 0.5f;
    for (cpShape* shape : _chipmunkShapes) {
        cpCircleShapeSetRadius(shape, static_cast<cpFloat>(_radius) * factor);
        cpCircleShapeSetOffset(
            shape, cpv(static_cast<cpFloat>(_offset.x) * scaleX, static_cast<cpFloat>(_offset.y) * scaleY));
    }
    reindexStatic();
}

}  // namespace lark
