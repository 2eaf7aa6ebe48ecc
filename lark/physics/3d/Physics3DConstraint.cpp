/*
 * Stores a Bullet constraint with the bodies it joins, and on destruction deletes the constraint
 * before letting the bodies go.
 */
#include "lark/physics/3d/Physics3DConstraint.h"

#include <btBulletDynamicsCommon.h>

#include "lark/physics/3d/Physics3DRigidBody.h"

namespace lark {

// Call it once per object: pointers already held would be overwritten without being deleted or
// released.
void Physics3DConstraint::adopt(btTypedConstraint* constraint, Physics3DRigidBody* bodyA,
                                Physics3DRigidBody* bodyB) {
    _constraint = constraint;
    _bodyA = bodyA;
    _bodyB = bodyB;
    if (_bodyA != nullptr) {
        _bodyA->retain();
    }
    if (_bodyB != nullptr) {
        _bodyB->retain();
    }
}

Physics3DConstraint::~Physics3DConstraint() {
    // The Bullet constraint refers to the bodies' Bullet bodies: it goes
    // first.
    delete _constraint;
    if (_bodyA != nullptr) {
        _bodyA->release();
    }
    if (_bodyB != nullptr) {
        _bodyB->release();
    }
}

}  // namespace lark
