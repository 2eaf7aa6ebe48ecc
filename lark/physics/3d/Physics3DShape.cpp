/*
 * Checks sizes, converts them to the measures Bullet expects and wraps the resulting Bullet shape
 * in a reference-counted object. The create functions all end in adopt(), which takes ownership of
 * the raw shape, and the destructor deletes it.
 */
#include "lark/physics/3d/Physics3DShape.h"

#include <btBulletCollisionCommon.h>

#include <new>

#include "lark/base/Log.h"

namespace lark {

namespace {

// False for NaN as well as for zero and negative sizes.
bool positive(float value) {
    return value > 0.0f;
}

}  // namespace

Physics3DShape::Physics3DShape(ShapeType type, btCollisionShape* shape) : _shapeType(type), _btShape(shape) {}

Physics3DShape::~Physics3DShape() {
    delete _btShape;
}

// Owns the shape from the call on: if the wrapper cannot be allocated, the shape is deleted here,
// so callers need no clean-up of their own.
Physics3DShape* Physics3DShape::adopt(ShapeType type, btCollisionShape* shape) {
    if (shape == nullptr) {
        return nullptr;
    }
    auto* result = new (std::nothrow) Physics3DShape(type, shape);
    if (result == nullptr) {
        delete shape;
        return nullptr;
    }
    result->autorelease();
    return result;
}

Physics3DShape* Physics3DShape::createBox(const Vec3& extent) {
    if (!positive(extent.x) || !positive(extent.y) || !positive(extent.z)) {
        log("Physics3DShape::createBox: extent (%g, %g, %g) must be positive", extent.x, extent.y, extent.z);
        return nullptr;
    }
    // Bullet takes half extents: an extent of (2, 4, 6) becomes (1, 2, 3).
    const btVector3 halfExtent(btScalar(extent.x * 0.5f), btScalar(extent.y * 0.5f),
                               btScalar(extent.z * 0.5f));
    return adopt(ShapeType::BOX, new btBoxShape(halfExtent));
}

Physics3DShape* Physics3DShape::createSphere(float radius) {
    if (!positive(radius)) {
        log("Physics3DShape::createSphere: radius %g must be positive", radius);
        return nullptr;
    }
    return adopt(ShapeType::SPHERE, new btSphereShape(btScalar(radius)));
}

Physics3DShape* Physics3DShape::createCylinder(float radius, float height) {
    if (!positive(radius) || !positive(height)) {
        log("Physics3DShape::createCylinder: radius %g and height %g must be positive", radius, height);
        return nullptr;
    }
    // Only the height is halved, as the radius is already a half size. Radius 0.5 and height 2
    // give (0.5, 1, 0.5).
    const btVector3 halfExtent(btScalar(radius), btScalar(height * 0.5f), btScalar(radius));
    return adopt(ShapeType::CYLINDER, new btCylinderShape(halfExtent));
}

Physics3DShape* Physics3DShape::createCapsule(float radius, float height) {
    if (!positive(radius) || !positive(height)) {
        log("Physics3DShape::createCapsule: radius %g and height %g must be positive", radius, height);
        return nullptr;
    }
    // Bullet's capsule height leaves out the caps, so it is passed on whole. Radius 0.5 and height
    // 2 make a capsule 3 units tall.
    return adopt(ShapeType::CAPSULE, new btCapsuleShape(btScalar(radius), btScalar(height)));
}

}  // namespace lark
