/*
 * Links two bodies through Chipmunk constraints and keeps both sides' lists in step. The
 * constructor enters the joint in its bodies' lists; initJoint later obtains the constraints from
 * createConstraints and adds them to the world's space, which needs both bodies to be in that
 * world already. Whichever side goes first tells the other: a dying joint leaves the lists, a
 * dying body calls forgetBody.
 */
#include "lark/physics/2d/PhysicsJoint.h"

#include <chipmunk/chipmunk.h>

#include <cmath>
#include <limits>

#include "lark/base/Log.h"
#include "lark/physics/2d/PhysicsBody.h"
#include "lark/physics/2d/PhysicsWorld.h"

namespace lark {

namespace {

// The share of the error left after one second: 15% corrected per 1/60 s.
const double kErrorBias = std::pow(1.0 - 0.15, 60.0);

}  // namespace

PhysicsJoint::PhysicsJoint(PhysicsBody* bodyA, PhysicsBody* bodyB)
    : _bodyA(bodyA),
      _bodyB(bodyB),
      _world(nullptr),
      _collisionEnabled(false),
      _destroyMark(false),
      _maxForce(std::numeric_limits<float>::infinity()),
      _needsInit(true) {
    if (_bodyA != nullptr) {
        _bodyA->_joints.push_back(this);
    }
    // With the same body on both sides the joint is listed once, so a single removal clears it.
    if (_bodyB != nullptr && _bodyB != _bodyA) {
        _bodyB->_joints.push_back(this);
    }
}

PhysicsJoint::~PhysicsJoint() {
    // Only a joint deleted by other hands is still known to a world.
    if (_world != nullptr) {
        _world->forgetJoint(this);
    }
    for (cpConstraint* constraint : _constraints) {
        cpSpace* space = cpConstraintGetSpace(constraint);
        if (space != nullptr && !cpSpaceIsLocked(space)) {
            cpSpaceRemoveConstraint(space, constraint);
        }
        // Chipmunk does not free a constraint on removal from the space; the joint owns it and
        // frees it here.
        cpConstraintFree(constraint);
    }
    if (_bodyA != nullptr) {
        _bodyA->removeJoint(this);
    }
    if (_bodyB != nullptr) {
        _bodyB->removeJoint(this);
    }
}

bool PhysicsJoint::checkBodies(PhysicsBody* bodyA, PhysicsBody* bodyB, const char* who) {
    if (bodyA == nullptr || bodyB == nullptr || bodyA == bodyB) {
        log("%s: a joint needs two different bodies", who);
        return false;
    }
    return true;
}

void PhysicsJoint::setMaxForce(float force) {
    // Written as a negation so that NaN is refused too; infinity, the default, passes.
    if (!(force > 0.0f)) {
        log("PhysicsJoint::setMaxForce: invalid force %g", static_cast<double>(force));
        return;
    }
    _maxForce = force;
}

bool PhysicsJoint::initJoint() {
    if (!_needsInit) {
        return true;
    }
    // Constraints to a body outside the space would outlive its Chipmunk
    // body, which the space no longer keeps track of.
    if (_world == nullptr || _bodyA == nullptr || _bodyB == nullptr || _bodyA->getWorld() != _world ||
        _bodyB->getWorld() != _world) {
        log("PhysicsJoint::initJoint: both bodies must be in the joint's world");
        return false;
    }
    if (!createConstraints()) {
        // The joint stays marked as uninitialised, so a later call tries again.
        return false;
    }
    for (cpConstraint* constraint : _constraints) {
        cpConstraintSetMaxForce(constraint, _maxForce);
        cpConstraintSetErrorBias(constraint, kErrorBias);
        cpSpaceAddConstraint(_world->getSpace(), constraint);
    }
    _needsInit = false;
    return true;
}

// Clears the pointer without touching the body's list, which the body's destructor has already
// emptied.
void PhysicsJoint::forgetBody(PhysicsBody* body) {
    if (_bodyA == body) {
        _bodyA = nullptr;
    }
    if (_bodyB == body) {
        _bodyB = nullptr;
    }
}

}  // namespace lark
