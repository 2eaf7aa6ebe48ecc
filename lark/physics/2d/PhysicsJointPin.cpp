/*
 * Makes a pin joint in two stages: construct checks the bodies and the pivot and only stores them,
 * and createConstraints builds the Chipmunk constraint later, when the joint is initialised.
 */
#include "lark/physics/2d/PhysicsJointPin.h"

#include <chipmunk/chipmunk.h>

#include <new>

#include "lark/base/Log.h"
#include "lark/physics/2d/ChipmunkConversions.h"
#include "lark/physics/2d/PhysicsBody.h"

namespace lark {

PhysicsJointPin* PhysicsJointPin::construct(PhysicsBody* bodyA, PhysicsBody* bodyB, const Vec2& pivot) {
    if (!checkBodies(bodyA, bodyB, "PhysicsJointPin::construct")) {
        return nullptr;
    }
    if (!isFinite(pivot)) {
        log("PhysicsJointPin::construct: the pivot is not finite");
        return nullptr;
    }
    return new (std::nothrow) PhysicsJointPin(bodyA, bodyB, pivot);
}

PhysicsJointPin::PhysicsJointPin(PhysicsBody* bodyA, PhysicsBody* bodyB, const Vec2& pivot)
    : PhysicsJoint(bodyA, bodyB), _pivot(pivot) {}

bool PhysicsJointPin::createConstraints() {
    // A body that dies before the joint is initialised leaves null here, so the check in construct
    // is not enough.
    if (getBodyA() == nullptr || getBodyB() == nullptr) {
        return false;
    }
    cpConstraint* constraint =
        cpPivotJointNew(getBodyA()->getChipmunkBody(), getBodyB()->getChipmunkBody(), toChipmunk(_pivot));
    if (constraint == nullptr) {
        return false;
    }
    // Listed only once made, so a failure leaves _constraints as it was.
    _constraints.push_back(constraint);
    return true;
}

}  // namespace lark
