/*
 * Holds the material, sensor flag and body of a collision shape and passes them on to the Chipmunk
 * shapes it owns. Subclasses make those shapes without a body and hand them to adoptChipmunkShape,
 * which gives them the stored settings; after that each of these setters stores its value and
 * writes it to all of them. The fields are the source for shapes adopted later.
 */
#include "lark/physics/2d/PhysicsShape.h"

#include <chipmunk/chipmunk.h>

#include <cmath>

#include "lark/base/Log.h"
#include "lark/physics/2d/PhysicsBody.h"

namespace lark {

PhysicsShape::PhysicsShape(Type type)
    : _type(type),
      _body(nullptr),
      _categoryBitmask(kAllBits),
      _collisionBitmask(kAllBits),
      _contactTestBitmask(0),
      _group(0),
      _sensor(false),
      _friction(0.5f),
      _restitution(0.0f) {}

PhysicsShape::~PhysicsShape() {
    for (cpShape* shape : _chipmunkShapes) {
        // The world takes shapes out of its space before it lets their body
        // go; this only guards a shape released by other hands.
        cpSpace* space = cpShapeGetSpace(shape);
        if (space != nullptr && !cpSpaceIsLocked(space)) {
            cpSpaceRemoveShape(space, shape);
        }
        cpShapeFree(shape);
    }
}

void PhysicsShape::setSensor(bool sensor) {
    _sensor = sensor;
    for (cpShape* shape : _chipmunkShapes) {
        cpShapeSetSensor(shape, sensor ? cpTrue : cpFalse);
    }
}

void PhysicsShape::setFriction(float friction) {
    // Tested before anything is stored, so a refused value leaves the old friction in force; 0
    // passes.
    if (!std::isfinite(friction) || friction < 0.0f) {
        log("PhysicsShape::setFriction: invalid friction %g", static_cast<double>(friction));
        return;
    }
    _friction = friction;
    for (cpShape* shape : _chipmunkShapes) {
        cpShapeSetFriction(shape, friction);
    }
}

void PhysicsShape::setRestitution(float restitution) {
    // Values above 1 pass: only negative and non-finite ones are refused.
    if (!std::isfinite(restitution) || restitution < 0.0f) {
        log("PhysicsShape::setRestitution: invalid restitution %g", static_cast<double>(restitution));
        return;
    }
    _restitution = restitution;
    for (cpShape* shape : _chipmunkShapes) {
        cpShapeSetElasticity(shape, restitution);
    }
}

void PhysicsShape::adoptChipmunkShape(cpShape* shape) {
    cpShapeSetUserData(shape, this);
    cpShapeSetFriction(shape, _friction);
    cpShapeSetElasticity(shape, _restitution);
    cpShapeSetSensor(shape, _sensor ? cpTrue : cpFalse);
    // A shape adopted before the body is known stays without one until setBody runs.
    if (_body != nullptr) {
        cpShapeSetBody(shape, _body->getChipmunkBody());
    }
    _chipmunkShapes.push_back(shape);
}

void PhysicsShape::setBody(PhysicsBody* body) {
    _body = body;
    cpBody* chipmunkBody = body != nullptr ? body->getChipmunkBody() : nullptr;
    for (cpShape* shape : _chipmunkShapes) {
        cpShapeSetBody(shape, chipmunkBody);
    }
}

void PhysicsShape::reindexStatic() {
    for (cpShape* shape : _chipmunkShapes) {
        cpSpace* space = cpShapeGetSpace(shape);
        cpBody* body = cpShapeGetBody(shape);
        // Chipmunk refreshes the bounds of shapes on moving bodies at each step, so only static
        // ones need this. It does not allow a reindex while the space is locked.
        if (space != nullptr && body != nullptr && cpBodyGetType(body) == CP_BODY_TYPE_STATIC &&
            !cpSpaceIsLocked(space)) {
            cpSpaceReindexShape(space, shape);
        }
    }
}

// Negative factors pass, since they only mirror the geometry; 0 would flatten it.
bool PhysicsShape::isUsableScale(float scaleX, float scaleY) {
    return std::isfinite(scaleX) && std::isfinite(scaleY) && scaleX != 0.0f && scaleY != 0.0f;
}

}  // namespace lark
